// The workbook behind a chart embedded in a text document: sheet 1 holds
// the chart, sheet 2 its data. The document hands over the chart's data
// when the object is opened and takes them back when it leaves in-place
// editing (IOleInPlaceObject::InPlaceDeactivate), through a sink's
// method 1 with the arguments (family, series names, rows), each row the
// category followed by its values.
#include <ole2.h>
#include <oleidl.h>

#include <cmath>

#include "outside/excelstub/excel_objects.h"

namespace lvexcel {

namespace {

constexpr DISPID kSinkCommit = 1;
// Limit on the items ItemsOf takes from one array and on the source cells Commit reads: 1020000.
constexpr size_t kMaxChartCells = 255 * 4000;

const wchar_t* FamilyName(int32_t type) {
  switch (FamilyOf(type)) {
    case ChartFamily::kPie: return L"pie";
    case ChartFamily::kScatter: return L"scatter";
    case ChartFamily::kArea: return L"area";
    case ChartFamily::kDoughnut: return L"donut";
    case ChartFamily::kLine: return L"line";
    case ChartFamily::kRadar: return L"radar";
    default: return L"bar";
  }
}

// An unknown name also becomes 51, so the number alone cannot bring the document's name back;
// ChartBook::loadedFamily keeps it.
int32_t TypeOfFamily(const std::wstring& family) {
  if (family == L"pie") return 5;
  if (family == L"scatter") return -4169;
  if (family == L"area") return 1;
  if (family == L"donut") return -4120;
  if (family == L"line") return 4;
  if (family == L"radar") return 82;
  return 51;
}

// Items of a one-dimensional array of VARIANTs; false for anything else.
bool ItemsOf(const VARIANT& v, std::vector<VARIANT>* items) {
  if (V_VT(&v) != (VT_ARRAY | VT_VARIANT) || !V_ARRAY(&v) || SafeArrayGetDim(V_ARRAY(&v)) != 1) return false;
  // Both bounds are inclusive: an empty array with low 0 and high -1 gives 0 items.
  LONG low = 0, high = -1;
  SafeArrayGetLBound(V_ARRAY(&v), 1, &low);
  SafeArrayGetUBound(V_ARRAY(&v), 1, &high);
  if (high - low + 1 > static_cast<LONG>(kMaxChartCells)) return false;
  VARIANT* data = nullptr;
  if (FAILED(SafeArrayAccessData(V_ARRAY(&v), reinterpret_cast<void**>(&data)))) return false;
  // A shallow copy: strings and inner arrays still belong to v. The items must not be cleared and
  // hold good only as long as v does.
  items->assign(data, data + (high - low + 1));
  SafeArrayUnaccessData(V_ARRAY(&v));
  return true;
}

// Moves the items into a new zero-based array: SafeArrayPutElement stores a copy and the original
// is cleared, so the vector is left with empty VARIANTs that need no freeing. An empty vector
// gives an array of length 0.
VARIANT ArrayOf(std::vector<VARIANT>& items) {
  VARIANT out;
  VariantInit(&out);
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(items.size()));
  if (!array) throw std::bad_alloc();
  for (LONG i = 0; i < static_cast<LONG>(items.size()); ++i) {
    SafeArrayPutElement(array, &i, &items[i]);
    VariantClear(&items[i]);
  }
  V_VT(&out) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(&out) = array;
  return out;
}

// The caller owns the string; ArrayOf or VariantClear frees it.
VARIANT TextVariant(const std::wstring& text) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return v;
}

std::wstring CellText(const Sheet& sheet, int32_t row, int32_t column) {
  auto found = sheet.cells.find({row, column});
  // A cell never written reads as empty text, as does one holding neither text nor a number.
  if (found == sheet.cells.end()) return {};
  const CellValue& value = found->second.value;
  if (value.kind == CellValue::kText) return value.text;
  if (value.kind == CellValue::kNumber) {
    wchar_t text[64];
    // Up to 15 significant digits without trailing zeros: 2020 stays 2020 and 0.5 stays 0.5.
    swprintf(text, 64, L"%.15g", value.number);
    return text;
  }
  return {};
}

// State the workbook and sheets objects share through shared_ptr: the model, the chart and the
// sink. Load fills the data sheet and points the chart at it; Commit reads both back, with the
// changes made in between. The sheets and the chart must be set before Load is called.
struct ChartBook {
  ChartBook(Application* application, IDispatch* commitSink) : app(application), sink(commitSink) {
    if (sink) sink->AddRef();
  }
  // A copy would release the sink a second time.
  ChartBook(const ChartBook&) = delete;
  ChartBook& operator=(const ChartBook&) = delete;
  ~ChartBook() {
    if (sink) sink->Release();
  }

  AppRef app;
  std::shared_ptr<Workbook> book = MakeWorkbook(0);
  std::shared_ptr<Sheet> chartSheet, dataSheet;
  std::shared_ptr<Chart> chart;
  IDispatch* sink;  // counted
  // The kind the document gave (empty: one Excel has no type for).
  std::wstring loadedFamily = L"bar";
  // Commit compares this with chart->type. A family TypeOfFamily does not know loads as 51, and
  // while the type is still 51 the document gets its own name back; after a change it gets the one
  // from FamilyName.
  int32_t loadedType = 51;

  // The data from the document: cells of the data sheet and the chart on them.
  void Load(const VARIANT& data) {
    std::vector<VARIANT> parts, names, rows;
    // No data given: cells, type and source stay untouched and the defaults above remain.
    if (V_VT(&data) == VT_EMPTY) return;
    // The size is checked before any part is read, so an array of the wrong length is refused and
    // not overrun.
    if (!ItemsOf(data, &parts) || parts.size() != 3 || V_VT(&parts[0]) != VT_BSTR || !ItemsOf(parts[1], &names) ||
        !ItemsOf(parts[2], &rows))
      throw Refusal{E_INVALIDARG, L"The chart's data are not readable"};
    loadedFamily = V_BSTR(&parts[0]) ? V_BSTR(&parts[0]) : L"";
    chart->type = loadedType = TypeOfFamily(loadedFamily);
    // Copies one value into a cell. Only VT_BSTR and finite VT_R8 are taken; for anything else,
    // such as VT_EMPTY or NaN, the cell is created but no value is set.
    auto put = [&](int32_t row, int32_t column, const VARIANT& v) {
      Cell& cell = dataSheet->cells[{row, column}];
      if (V_VT(&v) == VT_BSTR) {
        cell.value.kind = CellValue::kText;
        cell.value.text = V_BSTR(&v) ? V_BSTR(&v) : L"";
      } else if (V_VT(&v) == VT_R8 && std::isfinite(V_R8(&v))) {
        cell.value.kind = CellValue::kNumber;
        cell.value.number = V_R8(&v);
      }
    };
    // Row 1 holds the series names from column 2 on; column 1 is left to the categories.
    for (size_t i = 0; i < names.size(); ++i) put(1, static_cast<int32_t>(i) + 2, names[i]);
    for (size_t j = 0; j < rows.size(); ++j) {
      std::vector<VARIANT> row;
      if (!ItemsOf(rows[j], &row)) throw Refusal{E_INVALIDARG, L"The chart's data are not readable"};
      // Item 0 is the category, so i may equal names.size(): with 2 names, items 0 to 2 go to
      // columns 1 to 3. Items beyond that have no series and are dropped.
      for (size_t i = 0; i < row.size() && i <= names.size(); ++i)
        put(static_cast<int32_t>(j) + 2, static_cast<int32_t>(i) + 1, row[i]);
    }
    chart->sourceSheet = dataSheet->name;
    // The extra one each way is for the name row and the category column: 3 rows and 2 names give
    // cells (1,1) to (4,3).
    chart->source = CellRect{1, 1, static_cast<int32_t>(rows.size()) + 1, static_cast<int32_t>(names.size()) + 1};
  }

  // The chart as it stands now, to the document.
  HRESULT Commit() {
    if (!sink) return S_OK;
    std::vector<VARIANT> names, rows;
    // With a source on another sheet or above the limit the sink is still called, with the family
    // and empty names and rows.
    if (chart->sourceSheet == dataSheet->name && chart->source.size() <= static_cast<int64_t>(kMaxChartCells)) {
      const CellRect& r = chart->source;
      // Names in the first row, categories in column 1 (also when a
      // scatter's source leaves that column out).
      const int32_t first = std::max(2, r.left);
      // Source columns 1 to 3 and 2 to 3 both make first 2, so either way the names come from
      // columns 2 and 3.
      for (int32_t c = first; c <= r.right; ++c) names.push_back(TextVariant(CellText(*dataSheet, r.top, c)));
      for (int32_t row = r.top + 1; row <= r.bottom; ++row) {
        // Categories go out as text even when the cell holds a number.
        std::vector<VARIANT> line{TextVariant(CellText(*dataSheet, row, 1))};
        for (int32_t c = first; c <= r.right; ++c) {
          VARIANT v;
          VariantInit(&v);
          auto found = dataSheet->cells.find({row, c});
          // A cell without a number stays VT_EMPTY, so each value keeps its place and a row has as
          // many values as there are names.
          if (found != dataSheet->cells.end() && found->second.value.kind == CellValue::kNumber) {
            V_VT(&v) = VT_R8;
            V_R8(&v) = found->second.value.number;
          }
          line.push_back(v);
        }
        rows.push_back(ArrayOf(line));
      }
    }
    VARIANT args[3];  // reversed: rows, names, family
    // A chart whose type was not set keeps its own kind in the document.
    args[2] = TextVariant(chart->type == loadedType ? loadedFamily : FamilyName(chart->type));
    args[1] = ArrayOf(names);
    args[0] = ArrayOf(rows);
    // The arguments stay ours: the loop below frees them with their nested arrays, whether or not
    // the call succeeded.
    DISPPARAMS params{args, nullptr, 3, 0};
    EXCEPINFO exception{};
    HRESULT hr = sink->Invoke(kSinkCommit, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                              &exception, nullptr);
    // Whoever calls Invoke frees the EXCEPINFO strings; unset ones are null, which SysFreeString
    // accepts.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    for (VARIANT& v : args) VariantClear(&v);
    return hr;
  }
};

// The chart, with its chart area besides the members of an Excel chart.
class ChartArea final : public DispatchObject {
 public:
  explicit ChartArea(const AppRef& app) : DispatchObject(L"ChartArea", kMembers, std::size(kMembers)), app_(app) {}

 protected:
  // Select is accepted with at most one argument and changes nothing; the result stays empty.
  void Call(DISPID, CallKind, const Args& args, VARIANT*) override { args.Expect(0, 1); }

 private:
  static constexpr Member kMembers[] = {{235, L"Select", kMethod}};
  AppRef app_;
};

// Wraps another chart object to add ChartArea and forwards the rest to it. The constructor takes
// over the reference it is given, without an AddRef, and the destructor releases it.
class EmbeddedChartFace final : public DispatchObject {
 public:
  EmbeddedChartFace(const AppRef& app, IDispatch* chart)
      : DispatchObject(L"Chart", kMembers, std::size(kMembers)), app_(app), chart_(chart) {}
  ~EmbeddedChartFace() override { chart_->Release(); }

  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    // The wrapped chart's DISPIDs reach the client unchanged, so Invoke can forward them as they
    // come.
    if (DispatchObject::GetIDsOfNames(iid, names, count, lcid, ids) == S_OK) return S_OK;
    return chart_->GetIDsOfNames(iid, names, count, lcid, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argError) override {
    // Hides any member of the wrapped chart with this number. A new entry in kMembers needs its id
    // tested here too, or its calls go to the wrapped chart.
    if (id == 80) return DispatchObject::Invoke(id, iid, lcid, flags, params, result, exception, argError);
    return chart_->Invoke(id, iid, lcid, flags, params, result, exception, argError);
  }

 protected:
  void Call(DISPID, CallKind, const Args& args, VARIANT* result) override {
    args.Expect(0, 0);
    SetObject(result, new ChartArea(app_));
  }

 private:
  static constexpr Member kMembers[] = {{80, L"ChartArea", kGet}};
  AppRef app_;
  IDispatch* chart_;  // counted
};

class EmbeddedSheets final : public DispatchObject {
 public:
  explicit EmbeddedSheets(std::shared_ptr<ChartBook> book)
      : DispatchObject(L"Sheets", kMembers, std::size(kMembers)), book_(std::move(book)) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    if (id == 118) return SetInt(result, 2);
    args.Expect(1, 1);
    // A number, or something that converts to one: the text 2 works, while the name Sheet1 ends in
    // a type mismatch.
    int32_t index = args.Int(0);
    if (index != 1 && index != 2) throw Refusal{DISP_E_BADINDEX, {}, args.position(0)};
    // A new object at each call, but over the same Sheet, so changes made through one show in the
    // others.
    SetObject(result, NewWorksheet(book_->app, book_->book, index == 1 ? book_->chartSheet : book_->dataSheet));
  }

 private:
  static constexpr Member kMembers[] = {{118, L"Count", kGet}, {170, L"Item", kGet | kMethod}};
  std::shared_ptr<ChartBook> book_;
};

class EmbeddedWorkbook;

// A second interface of EmbeddedWorkbook, living inside it as a member. Its IUnknown methods go to
// the owner, so both share one reference count and one identity; owner_ is not counted, since a
// reference to the object that contains it would keep that object alive forever.
class InPlaceFace final : public IOleInPlaceObject {
 public:
  explicit InPlaceFace(EmbeddedWorkbook* owner) : owner_(owner) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // There is no window behind this object, so the caller gets null and a failure.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    if (window) *window = nullptr;
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT, LPCRECT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return INPLACE_E_NOTUNDOABLE; }

 private:
  EmbeddedWorkbook* owner_;
};

class EmbeddedWorkbook final : public DispatchObject {
 public:
  explicit EmbeddedWorkbook(std::shared_ptr<ChartBook> book)
      : DispatchObject(L"Workbook", kMembers, std::size(kMembers)), book_(std::move(book)), face_(this) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    // Only this interface is added here; the base class answers the others. The reference is taken
    // on the workbook, as the face has no count of its own.
    if (out && IsEqualIID(iid, IID_IOleInPlaceObject)) {
      *out = static_cast<IOleInPlaceObject*>(&face_);
      AddRef();
      return S_OK;
    }
    return DispatchObject::QueryInterface(iid, out);
  }
  HRESULT Deactivate() { return book_->Commit(); }

 protected:
  void Call(DISPID id, CallKind, const Args&, VARIANT* result) override {
    // The table has two members and Invoke lets no other id through, so whatever is not Sheets is
    // ActiveChart.
    if (id == 485) return SetObject(result, new EmbeddedSheets(book_));
    // ActiveChart: the chart of sheet 1, reached as any chart of a sheet.
    DispatchObject* objects = NewChartObjects(book_->app, book_->book, book_->chartSheet);
    VARIANT index, chart;
    VariantInit(&chart);
    V_VT(&index) = VT_I4;
    V_I4(&index) = 1;
    DISPPARAMS one{&index, nullptr, 1, 0}, none{nullptr, nullptr, 0, 0};
    VARIANT object;
    VariantInit(&object);
    // Two steps: member 170 with index 1 gives the chart's container, and member 7 of that gives
    // the chart. The second runs only if the first returned an object.
    HRESULT hr = objects->Invoke(170, IID_NULL, 0, DISPATCH_PROPERTYGET, &one, &object, nullptr, nullptr);
    objects->Release();
    if (SUCCEEDED(hr) && V_VT(&object) == VT_DISPATCH)
      hr = V_DISPATCH(&object)->Invoke(7, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &chart, nullptr, nullptr);
    // Lets go of the container; the chart has its own reference in its VARIANT.
    VariantClear(&object);
    if (FAILED(hr) || V_VT(&chart) != VT_DISPATCH) {
      VariantClear(&chart);
      Refuse(L"The chart cannot be reached");
    }
    // The VARIANT is deliberately not cleared after this, as its reference now belongs to the
    // wrapper.
    SetObject(result, new EmbeddedChartFace(book_->app, V_DISPATCH(&chart)));  // takes the chart's reference
  }

 private:
  static constexpr Member kMembers[] = {{485, L"Sheets", kGet}, {183, L"ActiveChart", kGet}};
  std::shared_ptr<ChartBook> book_;
  InPlaceFace face_;
};

HRESULT InPlaceFace::QueryInterface(REFIID iid, void** out) { return owner_->QueryInterface(iid, out); }
ULONG InPlaceFace::AddRef() { return owner_->AddRef(); }
ULONG InPlaceFace::Release() { return owner_->Release(); }
HRESULT InPlaceFace::InPlaceDeactivate() { return owner_->Deactivate(); }

}  // namespace

}  // namespace lvexcel

// A workbook for a chart embedded in a document: data as the sink takes
// them (or empty), the sink told at every InPlaceDeactivate.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE LvExcelEmbeddedChart(const VARIANT* data, IDispatch* sink,
                                                                            IDispatch** out) {
  using namespace lvexcel;
  // The sink may be null, in which case Commit does nothing; data may be VT_EMPTY but not a null
  // pointer.
  if (!out || !data) return E_POINTER;
  *out = nullptr;
  try {
    // The workbook's own Application: not the running Excel, so it leaves
    // the running object table at once.
    auto* app = new Application();
    app->Quit();
    // ChartBook's AppRef counts its own reference to the Application, so the one from new can be
    // released next. Releasing it earlier would end the Application before the book holds it.
    auto book = std::make_shared<ChartBook>(app, sink);
    app->Release();
    book->chartSheet = std::make_shared<Sheet>();
    book->chartSheet->name = L"Chart1";
    book->dataSheet = std::make_shared<Sheet>();
    book->dataSheet->name = L"Sheet1";
    // Replaces the sheets from MakeWorkbook. The order matches EmbeddedSheets: index 1 is the
    // chart sheet, index 2 the data sheet.
    book->book->sheets = {book->chartSheet, book->dataSheet};
    book->book->activeSheet = book->chartSheet;
    book->chart = std::make_shared<Chart>();
    book->chart->name = L"Chart 1";
    // The sheet and ChartBook share this one chart, so what a client changes through ActiveChart
    // is what Commit reads.
    book->chartSheet->charts.push_back(book->chart);
    book->chartSheet->chartsMade = 1;
    // Comes after the sheets and the chart, which it writes to. If it refuses the data, the
    // half-filled book is dropped with its references and out stays null.
    book->Load(*data);
    *out = new EmbeddedWorkbook(book);
    return S_OK;
  } catch (const Refusal& refusal) {
    // Only the code gets out, E_INVALIDARG for unreadable data; without an EXCEPINFO there is no
    // place for the text.
    return refusal.code;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
