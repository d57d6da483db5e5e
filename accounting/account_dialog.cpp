// The account property dialog.
#include "accounting/account_dialog.h"

#include <memory>

#include "accounting/account_codes.h"
#include "accounting/balance_edit.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/opening_balances.h"
#include "accounting/unit_list.h"
#include "accounting/user_table.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "db/engine/bde_result.h"
#include "db/tables/db_table.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

// Shows one account's properties for editing and asks what to do with an account whose code
// already exists. The dialog works on its own copy of a store request: SetupControls fills the
// fields from Request.Data, UpdateControls greys what the current choices exclude, and
// ReadControls writes the fields back. EndModal then stores through the tables, or leaves the
// values for EditAccountDialog to apply when there are none. For the chart, TChartAccountEdit
// prepares the request and holds the account's lock until the dialog and the store are done.
std::function<bool(TWindowBase*, TAccountRecord&, TBalanceRecord*, bool)> AccountBalanceDialog;
std::function<void(TDialog&)> AccountPropertiesShownHook;

namespace {

enum : std::uint16_t {
  kTextAccountTitle = 14372,
  kTextEditTitle = 14398,
  kTextAddTitle = 14399,
  kTextName = 14405,
  kTextCode = 14406,
  kTextActive = 14407,
  kTextPassive = 14408,
  kTextTypeGroup = 14409,
  kTextQuantities = 14410,
  kTextNetted = 14411,
  kTextFlagsGroup = 14412,
  kTextBalanceButton = 14413,
  kTextAnalytic = 15116,
  kTextPriceType = 14387,
  kTextPriceComputed = 14388,
  kTextPriceFixed = 14389,
  kTextUnit = 14378,
  kTextWarningTitle = 12000,
  kTextCodeExists = 14434,
  kTextReplace = 14435,
  kTextSkip = 14436,
  kTextEdit = 14437,
};
constexpr std::int16_t kAccountHelp = 421;
constexpr int kNameLength = 200;
constexpr int kCodeLength = 50;

void RunPropertiesShownHook(TDialog& dialog)
{
    if (AccountPropertiesShownHook)
        AccountPropertiesShownHook(dialog);
}

std::string ControlText(HWND window)
{
    // The buffer starts zeroed, so a null window gives an empty string; a text over 255 characters
    // is cut, the last byte being kept for the ending zero.
    char text[256] = {};
    if (window)
        GetWindowTextA(window, text, sizeof text);
    return text;
}

constexpr std::uint16_t kTextNoCode = 14414, kTextBadCode = 15208;
// Posted to the code field once the focus has left it.
constexpr UINT kMsgCheckLeftCode = WM_USER + 0x2A1;

// The code's own level: a text the levels' rules refuse is told as soon as
// the user leaves the field for another of the dialog's fields (OK checks
// it anyway, Cancel does not need it).
class TAccountCodeField : public TInputField {
 public:
  // The prefix serves only the error message, so the user sees the whole code that was refused and
  // not just its last level.
  TAccountCodeField(TDialog* dialog, int column, int line, int width, uint16_t options, std::string prefix)
      : TInputField(dialog, column, line, width, 1, options), Prefix(std::move(prefix))
  {
  }
  bool Dispatch(TMessage& msg) override
  {
      if (msg.Message == kMsgCheckLeftCode) {
          // The message arrives after the focus change is complete, and by then the field may be
          // gone or disabled, in which case nothing is checked. A refused text brings the focus
          // back here.
          if (HWnd && IsWindowEnabled(HWnd) && !Validate(true))
              SetFocus(HWnd);
          msg.Result = 0;
          return true;
      }
      // The base class finishes with the focus loss first. The check is posted and not made here
      // because showing a box or moving the focus while WM_KILLFOCUS is being handled disturbs the
      // change of focus under way.
      const bool handled = TInputField::Dispatch(msg);
      if (msg.Message == WM_KILLFOCUS && LeavesForAField(reinterpret_cast<HWND>(msg.WParam)))
          PostMessageA(HWnd, kMsgCheckLeftCode, 0, 0);
      return handled;
  }
  bool ValidateText(ShortStr& text) override
  {
      // An empty text would also fail ValidCodeLevel; testing it first gives it a message of its
      // own.
      if (text.Empty()) {
          ShowErrorBox(Dialog, LoadResString(kTextNoCode).View());
          return false;
      }
      if (!ValidCodeLevel(text.View())) {
          ShowErrorBox(Dialog, FormatShort1(LoadResString(kTextBadCode), ShortStr(Prefix + text.Str())).View());
          return false;
      }
      return true;
  }

 private:
  // Another control of this dialog other than a push button (OK and Cancel
  // have their own ways), not a box shown meanwhile.
  bool LeavesForAField(HWND to) const
  {
      // The window is null when the focus goes to another program, and a message box is not a
      // child of this dialog. Neither posts a check, so an error box that takes the focus does not
      // set off another one.
      if (!to || !Dialog || !Dialog->HWnd || !IsChild(Dialog->HWnd, to) || !HWnd || !IsWindowEnabled(HWnd))
          return false;
      char className[16] = {};
      GetClassNameA(to, className, sizeof className);
      // The type bits mean a button kind only for the "Button" class, so the class name must be
      // tested too: BS_PUSHBUTTON is 0, and another control with those bits clear would pass for a
      // push button. Check boxes and radio buttons count as fields.
      const LONG type = GetWindowLongA(to, GWL_STYLE) & BS_TYPEMASK;
      return !(lstrcmpiA(className, "Button") == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON));
  }
  std::string Prefix;
};

}  // namespace

TAccountDialog::TAccountDialog(TWindowBase* parent, const char* templateName, int width, int height,
                               const char* title, uint8_t barKind, TAccountStoreRequest request,
                               const TAccountTables* tables, std::uint16_t parentType, bool groupRow)
    : TDialog(parent, templateName, width, height, title, barKind), Request(request), Tables(tables),
      ParentType(parentType), GroupRow(groupRow)
{
    HelpContext = kAccountHelp;
}

bool TAccountDialog::BuildControls()
{
    const std::string prefix = Request.LevelPrefix.Str();
    // The prefix and the typed part share the 50 characters: with prefix "10/2/" 45 are left for
    // the field. The lower bound of 1 keeps the size positive when the prefix uses up everything.
    const int codeRoom = std::max(1, kCodeLength - static_cast<int>(prefix.size()));
    Name = TInputField::CreateMultiLine(this, 2, 2, 70, 2, kNameLength);
    if (!Name || !AddControl(Name, ResText(kTextName).c_str()))
        return false;
    int codeColumn = 2;
    // Below a level the fixed part of the code stands in front as display text and takes the
    // caption, which is why the code field gets none then. Prefix "10/2/" moves the field to
    // column 2 + 5 + 2 = 9.
    if (!prefix.empty()) {
        TDisplayField* level = TDisplayField::Create(this, prefix.c_str(), 2, 6, static_cast<int>(prefix.size()));
        if (!level || !AddControl(level, ResText(kTextCode).c_str()))
            return false;
        codeColumn += static_cast<int>(prefix.size()) + 2;
    }
    Code = new (std::nothrow) TAccountCodeField(this, codeColumn, 6, std::min(codeRoom, 30),
                                                static_cast<uint16_t>(codeRoom), prefix);
    if (!Code || !AddControl(Code, prefix.empty() ? ResText(kTextCode).c_str() : nullptr))
        return false;
    // Levels are separated by the dialog, and these never stand in a code.
    Code->AllowChars(CharSet("\"'*\\|/"), false);
    Type = CreateCheckBoxGroup(this, 2, 9, ResTextList({kTextActive, kTextPassive}), ResText(kTextTypeGroup).c_str(),
                               false);
    Flags = CreateCheckBoxGroup(this, 36, 9, ResTextList({kTextQuantities, kTextNetted}),
                                ResText(kTextFlagsGroup).c_str(), false);
    Analytic = TGridCheckBox::Create(this, ResText(kTextAnalytic).c_str(), 2, 14);
    PriceType = CreateRadioGroup(this, 2, 17, ResTextList({kTextPriceComputed, kTextPriceFixed}),
                                 ResText(kTextPriceType).c_str(), false);
    TStringNode* units = nullptr;
    for (const std::string& unit : UnitNames())
        units = NewStringNode(ShortStr(unit), units);
    TUnitList* list = UnitList();
    Unit = TComboField::CreateEditable(this, 36, 18, 3, units, list ? list->LastUnit.c_str() : "");
    if (!Type || !Flags || !Analytic || !PriceType || !Unit)
        return false;
    if (!AddControl(Type, nullptr) || !AddControl(Flags, nullptr) || !AddControl(Analytic, nullptr) ||
        !AddControl(PriceType, nullptr) || !AddControl(Unit, ResText(kTextUnit).c_str()))
        return false;
    return AddBarButton(ResText(kTextBalanceButton).c_str(), kCmAccountBalance, 0) &&
           AddStandardButtons(sbOk | sbCancel | sbHelp);
}

void TAccountDialog::SetupControls()
{
    const TAccountDialogData& data = Request.Data;
    Name->SetText(data.Name);
    const std::string code = data.Code.Str();
    const std::string prefix = Request.LevelPrefix.Str();
    // The counterpart of the joining in ReadControls: with prefix "10/2/" the code "10/2/7" shows
    // as "7", and a new account whose code is still the bare prefix shows an empty field. A code
    // that does not begin with the prefix is shown whole.
    Code->SetText(ShortStr(code.compare(0, prefix.size(), prefix) == 0 ? code.substr(prefix.size()) : code));
    Type->SetData(data.Type & kAccountTypeBits);
    Flags->SetData(data.Flags & (kDialogQuantities | kDialogNetted));
    SetCheckDataWord(Analytic, data.Analytic);
    // Any price type other than 1 selects the first button, so the group never gets a position it
    // lacks.
    PriceType->SetData(data.PriceType == 1 ? 1 : 0);
    SetWindowTextA(Unit->HWnd, data.Unit.Str().c_str());
    Relayout();
    // Must follow the filling of the fields, since it reads the type and flags from the controls
    // to decide what is enabled.
    UpdateControls();
    RunPropertiesShownHook(*this);
}

void TAccountDialog::ReadControls()
{
    // Only Data is overwritten; Request.Loaded keeps the values the dialog was opened with.
    TAccountDialogData& data = Request.Data;
    data.Name = Name->GetText();
    // The level prefix is put back in front of the trimmed text: "10/2/" and "7" give "10/2/7". An
    // empty field therefore leaves the bare prefix.
    data.Code = ShortStr(Request.LevelPrefix.Str() + TrimShort(Code->GetText()).Str());
    data.Type = Type->GetData() & kAccountTypeBits;
    data.Flags = Flags->GetData() & (kDialogQuantities | kDialogNetted);
    std::uint16_t analytic = 0;
    GetCheckDataWord(Analytic, analytic);
    data.Analytic = analytic ? 1 : 0;
    data.PriceType = PriceType->GetData() == 1 ? 1 : 0;
    // The unit is cut to three characters before it is trimmed, so "kg  x" gives "kg".
    data.Unit = TrimShort(ShortStr(ControlText(Unit->HWnd).substr(0, 3)));
}

void TAccountDialog::UpdateControls()
{
    // Before the control windows exist there is nothing to read or enable.
    if (!HWnd || !Type || !Type->HWnd)
        return;
    const bool writable = !Request.ReadOnly;
    for (TWindowBase* control : {static_cast<TWindowBase*>(Name), static_cast<TWindowBase*>(Code),
                                 static_cast<TWindowBase*>(Type), static_cast<TWindowBase*>(Flags),
                                 static_cast<TWindowBase*>(Analytic), static_cast<TWindowBase*>(PriceType),
                                 static_cast<TWindowBase*>(Unit)})
        EnableControl(control, writable);
    // Depends on the user's flag alone, so the balance can also be opened from a read-only
    // account; the read-only state is handed on to that dialog.
    EnableBarButton(kCmAccountBalance, CurrentUserHasFlag(kUserFlagBalances));
    // Stopping here matters: the lines below enable controls by their own conditions and would
    // open some of them again in a read-only dialog.
    if (!writable)
        return;
    // An account may only take the sides its parent has: with ParentType 1 the active box stays
    // usable and the passive one is disabled.
    Type->EnableItems(0x1, (ParentType & 1) != 0);
    Type->EnableItems(0x2, (ParentType & 2) != 0);
    const std::uint16_t type = Type->GetData() & kAccountTypeBits;
    const std::uint16_t flags = Flags->GetData();
    const bool quantities = (flags & kDialogQuantities) != 0;
    // Netting is for a group whose sides are both set or both clear; a group
    // may lose its quantities but not take them.
    Flags->EnableItems(kDialogNetted, GroupRow && (type == 0 || type == 3));
    // For a group the box is usable only while it is ticked; once cleared and updated it is
    // disabled and cannot be set again in this dialog.
    Flags->EnableItems(kDialogQuantities, !GroupRow || quantities);
    // Price type and unit belong to quantities, so they follow the quantities box. Their values
    // are kept while disabled, and ReadControls still reads them.
    EnableControl(PriceType, quantities);
    EnableControl(Unit, quantities);
}

void TAccountDialog::OnBarButton(uint16_t& command)
{
    if (command != kCmAccountBalance)
        return;
    command = 0;
    // The balance dialog has to see what is typed now, not what was stored. The values are
    // therefore read and applied to a temporary copy of the account, which leaves the real record
    // untouched if the user cancels afterwards. The balance itself is not copied: Request.Balance
    // is passed on as it is.
    ReadControls();
    TAccountRecord account;
    if (Request.Account)
        account.CopyContentFrom(*Request.Account);
    ApplyAccountDialogData(Request.Data, account, nullptr);
    const bool changed = AccountBalanceDialog ? AccountBalanceDialog(this, account, Request.Balance, Request.ReadOnly)
                                              : EditBalanceOfAccount(this, account, Request.Balance, Request.ReadOnly);
    if (changed) {
        // The results go into Data and also into the controls below. Without the second step the
        // ReadControls on OK would put the old price type and unit back. FixPrice has no control
        // here, so Data is its only carrier.
        Request.Data.PriceType = account.PriceType;
        Request.Data.Unit = account.Unit;
        Request.Data.FixPrice = account.FixPrice;
        Request.PriceDialogChanged = true;
        PriceType->SetData(account.PriceType == 1 ? 1 : 0);
        SetWindowTextA(Unit->HWnd, account.Unit.Str().c_str());
    }
}

void TAccountDialog::EndModal(int result)
{
    // Only OK reads the fields; with any other answer the request keeps what it held.
    if (result == IDOK && HWnd && Name && Name->HWnd) {
        ReadControls();
        // Remembered before the store runs, so the unit is offered next time even if this store is
        // refused. An empty unit does not replace the last one.
        if (TUnitList* list = UnitList(); list && !Request.Data.Unit.View().empty())
            list->LastUnit = Request.Data.Unit.Str();
        if (Tables) {
            Result = StoreAccountDialog(this, *Tables, Request);
            // Returning without the base call leaves the dialog running with everything the user
            // typed.
            if (Result == TAccountStoreResult::Refused)
                return;
        }
    }
    TDialog::EndModal(result);
}

namespace {

// The account locked and made what is stored under the lock; false when
// refused (the holder told) or gone meanwhile.
bool LockAccountAsStored(TAccountRecord& account, TWindowBase* parent)
{
    // A record already locked, or one without a table, is not read again; its current content
    // stands.
    if (account.Locked || !account.Table)
        return LockRecordOrWarn(account, parent, 1);
    ShortStr holder;
    std::unique_ptr<TDbRecord> stored;
    if (!account.Table->LockRecord(account, &holder, 63, &stored)) {
        WarnRecordLockedEdit(parent, holder);
        return false;
    }
    // The lock was granted but no row came back with it, so the lock is given up before the
    // failure is reported.
    if (!stored) {
        account.Unlock();
        return false;
    }
    // The cast relies on the account's table handing out TAccountRecord rows.
    account.CopyContentFrom(static_cast<TAccountRecord&>(*stored));
    return true;
}

int RunAccountDialog(TWindowBase* parent, const char* title, TAccountStoreRequest request,
                     const TAccountTables* tables, std::uint16_t parentType, bool groupRow,
                     TAccountStoreRequest* out, TAccountStoreResult* result)
{
    // The request is copied into the dialog, so the caller's own request never sees the edited
    // data. It comes back only through out, copied before the dialog is disposed of.
    auto* dialog = TDialog::CreateBuilt<TAccountDialog>(parent, 76, 22, title, bkBottom, request, tables,
                                                        parentType, groupRow);
    if (!dialog)
        return IDCANCEL;
    const int answer = ExecDialogWithData(dialog, nullptr);
    if (IsValidPtr(dialog)) {
        if (out)
            *out = dialog->Request;
        if (result)
            *result = dialog->Result;
        DisposeObject(dialog);
    }
    return answer;
}

}  // namespace

bool EditAccountDialog(TWindowBase* parent, TAccountRecord& account, TBalanceRecord* balance)
{
    TAccountStoreRequest request;
    request.Account = &account;
    request.Balance = balance;
    LoadAccountDialogData(account, request.Loaded);
    // Both sides start equal; the dialog then changes only Data.
    request.Data = request.Loaded;
    request.ReadOnly = !ChartWriteAllowed(account.Code.View());
    TAccountStoreRequest edited;
    // Passing no tables makes EndModal skip the store, and the full type bits leave both sides
    // open to choice.
    if (RunAccountDialog(parent, ResText(kTextAccountTitle).c_str(), request, nullptr, kAccountTypeBits,
                         AccountIsGroup(account), &edited, nullptr) != IDOK)
        return false;
    ApplyAccountDialogData(edited.Data, account, balance);
    return true;
}

bool TChartAccountEdit::Begin(TWindowBase* parent, const TAccountTables& tables, TAccountRecord* account,
                              TBalanceRecord* balance, const std::string& levelPrefix, std::uint16_t parentType)
{
    Request.Adding = account == nullptr;
    if (Request.Adding) {
        // The new record starts with the parent's prefix as its code and the parent's sides as its
        // type. Added owns it, while Request.Account is only a pointer to it, so this object must
        // outlive the dialog.
        Added = std::make_unique<TAccountRecord>(levelPrefix, parentType & kAccountTypeBits, "");
        Added->Table = &tables.Chart;
        account = Added.get();
        Request.LevelPrefix = ShortStr(levelPrefix);
        Request.ReadOnly = !ChartWriteAllowed(levelPrefix);
    } else {
        // Read again under the lock: another work place may have changed the
        // row since it was read (its group renamed, say), and the store
        // writes the whole row back.
        const bool locked = LockAccountAsStored(*account, parent);
        // Taken after the lock because the reread may have brought a different code. "10/2/7"
        // gives the prefix "10/2/", a top-level "10" gives none.
        const std::string code = account->Code.Str();
        const std::size_t slash = code.rfind('/');
        Request.LevelPrefix = ShortStr(slash == std::string::npos ? std::string() : code.substr(0, slash + 1));
        Request.ReadOnly = !locked || !ChartWriteAllowed(code);
        // An account that is only going to be looked at must not stay locked for others.
        if (locked && Request.ReadOnly)
            account->Unlock();
        LockedAccount = Request.ReadOnly ? nullptr : account;
    }
    if (!balance) {
        OwnBalance = FindBalanceRecord(tables.Balances, account->Code.View());
        // An account without a balance row gets one in memory with its code and kind, so that the
        // dialog has a record to work on. Binding it to the table does not write it.
        if (!OwnBalance) {
            OwnBalance = std::make_unique<TBalanceRecord>();
            OwnBalance->Code = account->Code;
            OwnBalance->Kind = BalanceKindOfAccount(*account);
        }
        OwnBalance->Table = &tables.Balances;
        balance = OwnBalance.get();
    }
    Request.Account = account;
    Request.Balance = balance;
    // Loaded comes from the record as reread under the lock, so the dialog starts from the current
    // row.
    LoadAccountDialogData(*account, Request.Loaded);
    Request.Data = Request.Loaded;
    return !Request.ReadOnly;
}

TChartAccountEdit::~TChartAccountEdit()
{
    // LockedAccount is set only when the edit is writable. It is a plain pointer, so the account
    // given to Begin must outlive this object.
    if (LockedAccount)
        LockedAccount->Unlock();
}

bool EditChartAccount(TWindowBase* parent, const TAccountTables& tables, TAccountRecord* account,
                      TBalanceRecord* balance, const std::string& levelPrefix, std::uint16_t parentType,
                      bool groupRow, std::string* storedCode)
{
    // A local object, so the lock covers the dialog and its store and is released on every return.
    TChartAccountEdit edit;
    // The answer is not needed: a read-only account is still shown, with Request.ReadOnly
    // disabling its fields.
    edit.Begin(parent, tables, account, balance, levelPrefix, parentType);
    TAccountStoreResult result = TAccountStoreResult::Unchanged;
    RunAccountDialog(parent, ResText(edit.Request.Adding ? kTextAddTitle : kTextEditTitle).c_str(), edit.Request,
                     &tables, parentType, groupRow, nullptr, &result);
    // The dialog's copy of the request points to the same account record as this one, so the code
    // is read from that record.
    if (result == TAccountStoreResult::Stored && storedCode && edit.Request.Account)
        *storedCode = edit.Request.Account->Code.Str();
    return result == TAccountStoreResult::Stored;
}

// ---- an existing code -------------------------------------------------------------

namespace {

class TExistingAccountDialog : public TDialog {
 public:
  TExistingAccountDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                         uint8_t barKind, std::string text)
      : TDialog(parent, templateName, width, height, title, barKind), Message(std::move(text))
  {
  }
  bool BuildControls() override
  {
      TTextLabel* label = TTextLabel::Create(this, Message.c_str(), 2, 1);
      // These buttons end the dialog with their own command as the answer, which
      // AskExistingAccountDialog compares below.
      return label && AddControl(label, nullptr) &&
             AddBarButton(ResText(kTextReplace).c_str(), kExistingReplace, dbEndsDialog) &&
             AddBarButton(ResText(kTextSkip).c_str(), kExistingSkip, dbEndsDialog) &&
             AddBarButton(ResText(kTextEdit).c_str(), kExistingEdit, dbEndsDialog) && AddStandardButtons(sbCancel);
  }
  void SetupControls() override
  {
      Relayout();
      RunPropertiesShownHook(*this);
  }
  std::string Message;
};

}  // namespace

int AskExistingAccountDialog(TRootObject* owner, const TAccountRecord& existing)
{
    // An owner that is not a window turns into a null parent in the cast below.
    const std::string text = FormatShort1(LoadResString(kTextCodeExists), AccountDisplayText(existing)).Str();
    auto* dialog = TDialog::CreateBuilt<TExistingAccountDialog>(dynamic_cast<TWindowBase*>(owner), 60, 4,
                                                                ResText(kTextWarningTitle).c_str(), bkBottom, text);
    if (!dialog)
        return 0;
    const int answer = ExecDialogWithData(dialog, nullptr);
    if (IsValidPtr(dialog))
        DisposeObject(dialog);
    // Cancel and any unexpected answer become 0, so callers can test for the three choices alone.
    return answer == kExistingReplace || answer == kExistingSkip || answer == kExistingEdit ? answer : 0;
}
