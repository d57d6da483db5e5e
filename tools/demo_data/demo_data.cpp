// lvdemodata <folder>: fills an empty accounting data folder with demo data
// written through the accounting model: a small chart of accounts after the
// Russian chart (its sections I to VIII: non-current assets, stocks, costs of
// production, goods, money, settlements, capital, results), balanced opening
// balances and the transactions of one month (November 2026), with the
// default user, the empty requisites and definitions tables, the event table caught up
// with the data and LVW.DCF naming the database: the program opens the
// folder without asking to create anything. Record IDs come from a
// counter: the folder has no other work place yet.
//
// lvdemodata <data folder> <forms file> [<graph file> [<blank folder>
// <archive folder>]]: also writes the journal-order forms file, the chart
// list and the blanks with their empty archives when they are missing (a
// few forms over the demo chart, a few charts over the demo month, a cash
// receipt order and a turnover summary); a folder that already holds
// LVW.DCF keeps its data.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "accounting/journal_table.h"
#include "accounting/opening_balances.h"
#include "accounting/requisites.h"
#include "accounting/user_table.h"
#include "core/app_ini.h"
#include "core/buf_file_stream.h"
#include "core/file_swap.h"
#include "core/file_utils.h"
#include "core/message_box.h"
#include "core/utf8_text_stream.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_session.h"
#include "db/events/server_event_table.h"
#include "db/tables/event_ids.h"
#include "reports/graph_file.h"
#include "reports/zo_form.h"
#include "demo_blanks.h"

namespace {

struct TAccount {
  const char* Code;
  uint16_t Type;  // 1 active, 2 passive, 3 active-passive
  const char* Name;
};

const TAccount kChart[] = {
    // I. Внеоборотные активы
    {"01", 1, "Основные средства"},
    {"02", 2, "Амортизация основных средств"},
    {"04", 1, "Нематериальные активы"},
    {"08", 1, "Вложения во внеоборотные активы"},
    // II. Производственные запасы
    {"10", 1, "Материалы"},
    {"10/1", 1, "Сырьё и материалы"},
    {"10/3", 1, "Топливо"},
    {"19", 1, "НДС по приобретённым ценностям"},
    // III. Затраты на производство
    {"20", 1, "Основное производство"},
    {"26", 1, "Общехозяйственные расходы"},
    // IV. Готовая продукция и товары
    {"41", 1, "Товары"},
    {"41/1", 1, "Товары на складах"},
    {"43", 1, "Готовая продукция"},
    {"44", 1, "Расходы на продажу"},
    // V. Денежные средства
    {"50", 1, "Касса"},
    {"50/1", 1, "Касса организации"},
    {"51", 1, "Расчётные счета"},
    {"52", 1, "Валютные счета"},
    // VI. Расчёты
    {"60", 3, "Расчёты с поставщиками и подрядчиками"},
    {"60/1", 3, "Расчёты с поставщиками"},
    {"60/2", 3, "Авансы выданные"},
    {"62", 3, "Расчёты с покупателями и заказчиками"},
    {"62/1", 3, "Расчёты с покупателями"},
    {"62/2", 3, "Авансы полученные"},
    {"68", 3, "Расчёты по налогам и сборам"},
    {"68/1", 3, "Налог на доходы физических лиц"},
    {"68/2", 3, "Налог на добавленную стоимость"},
    {"69", 3, "Расчёты по социальному страхованию и обеспечению"},
    {"70", 2, "Расчёты с персоналом по оплате труда"},
    {"71", 3, "Расчёты с подотчётными лицами"},
    // VII. Капитал
    {"80", 2, "Уставный капитал"},
    {"84", 3, "Нераспределённая прибыль (непокрытый убыток)"},
    // VIII. Финансовые результаты
    {"90", 3, "Продажи"},
    {"90/1", 2, "Выручка"},
    {"90/2", 1, "Себестоимость продаж"},
    {"90/3", 1, "Налог на добавленную стоимость"},
    {"91", 3, "Прочие доходы и расходы"},
    {"99", 3, "Прибыли и убытки"},
};

// Opening balances in kopecks: debit positive, credit negative; they net to 0.
const std::pair<const char*, Money> kBalances[] = {
    {"01", 50000000},  {"02", -12000000}, {"10/1", 8000000}, {"41/1", 15000000}, {"50/1", 1500000},
    {"51", 25000000},  {"60/1", -9500000}, {"62/1", 6000000}, {"68/2", -2500000}, {"70", -4500000},
    {"80", -1000000},  {"84", -76000000},
};

struct TPostingLine {
  const char* Debit;
  const char* Credit;
  Money Sum;
};
struct TDemoTransaction {
  int Day;
  const char* Document;
  const char* Comment;
  std::vector<TPostingLine> Postings;
};

const TDemoTransaction kMonth[] = {
    {2, "ПКО-101", "Получены наличные с расчётного счёта", {{"50/1", "51", 3000000}}},
    {3, "ТН-215", "Поступили товары от поставщика", {{"41/1", "60/1", 5000000}, {"19", "60/1", 1000000}}},
    {5, "ПП-77", "Оплата поставщику за товары", {{"60/1", "51", 6000000}}},
    {5, "СФ-215", "НДС предъявлен к вычету", {{"68/2", "19", 1000000}}},
    {9, "РН-310", "Отгружены товары покупателю",
     {{"62/1", "90/1", 8400000}, {"90/3", "68/2", 1400000}, {"90/2", "41/1", 4500000}}},
    {12, "ВП-58", "Поступила оплата от покупателя", {{"51", "62/1", 8400000}}},
    {13, "ТН-231", "Поступили материалы", {{"10/1", "60/1", 1200000}, {"19", "60/1", 240000}}},
    {16, "ТН-232", "Отпущены материалы в производство", {{"20", "10/1", 900000}}},
    {17, "АО-12", "Авансовый отчёт: канцелярские товары", {{"26", "71", 350000}}},
    {17, "РКО-44", "Выдано под отчёт", {{"71", "50/1", 500000}}},
    {20, "ТН-240", "Поступило топливо", {{"10/3", "60/1", 300000}, {"19", "60/1", 60000}}},
    {23, "ВП-61", "Аванс от покупателя", {{"51", "62/2", 2400000}}},
    {25, "РВ-11", "Начислена заработная плата",
     {{"20", "70", 3500000}, {"26", "70", 1500000}}},
    {25, "РВ-11", "Удержан НДФЛ и начислены страховые взносы",
     {{"70", "68/1", 650000}, {"20", "69", 1050000}, {"26", "69", 450000}}},
    {27, "РКО-51", "Выплачена заработная плата", {{"70", "50/1", 2500000}}},
    {27, "ПП-93", "Перечислена заработная плата на карты", {{"70", "51", 1850000}}},
    {30, "БС-11", "Начислена амортизация основных средств", {{"20", "02", 420000}, {"26", "02", 80000}}},
};

int32_t g_nextId = 1;
int32_t CountIds(const ShortStr&, int32_t count)
{
    const int32_t id = g_nextId;
    g_nextId += count;
    return id;
}
bool KeepResult(const ShortStr&, int32_t, uint16_t) { return true; }

int WINAPI PrintBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    std::fprintf(stderr, "lvdemodata: %s\n", text ? text : "");
    return IDOK;
}

bool Fill(hBdeDb db)
{
    TPlScetTable chart(db, kTableCreateIfMissing);
    TPlOstTable balances(db, kTableCreateIfMissing);
    THozOpTable journal(db, kTableCreateIfMissing);
    if (!chart.Construct() || !balances.Construct() || !journal.Construct())
        return false;
    for (const TAccount& a : kChart) {
        TAccountRecord account(a.Code, a.Type, Utf8ToAnsi(a.Name));
        if (!AddAccountWithParents(chart, account))
            return false;
    }
    for (const auto& [code, sum] : kBalances) {
        auto account = chart.FindAccount(code);
        if (!account || !SetAccountBalanceIn(balances, *account, sum, 0, false))
            return false;
    }
    for (const TDemoTransaction& t : kMonth) {
        TTransactionRecord transaction(EncodeDayNumber(t.Day, 11, 2026));
        transaction.Comment = Utf8ToAnsi(t.Comment);
        TransactionSetDocument(transaction, Utf8ToAnsi(t.Document));
        for (const TPostingLine& p : t.Postings)
            AddPosting(transaction, p.Debit, p.Credit, p.Sum);
        if (journal.AppendRecord(&transaction) != kInsertOk)
            return false;
    }
    TUserTable users(db, kTableCreateIfMissing);
    TRekvisitTable requisites(db, kTableCreateIfMissing);
    TOpredelTable definitions(db, kTableCreateIfMissing);
    if (!users.Construct() || !requisites.Construct() || !definitions.Construct())
        return false;
    // The default user is there already, so a read-only open can log in.
    TUserRecord user;
    MakeDefaultUser(user);
    user.Table = &users;
    if (users.AppendRecord(&user) != kInsertOk)
        return false;
    auto events = TServerEventTable::Create(db, false);
    return events && SeedEventTable(*events) > 0;
}

// A few journal-order forms over the demo chart: cash and bank journals,
// a materials statement and the general ledger of fixed assets.
bool WriteForms(const std::string& path)
{
    struct TDemoForm {
        uint8_t Kind;
        const char* Accounts;
    };
    const TDemoForm forms[] = {{0, "50"}, {0, "51"}, {1, "10"}, {3, "01;02"}};
    TZOFormList list;
    for (const TDemoForm& form : forms) {
        std::unique_ptr<TZOForm> entry = TZOForm::CreateNew(form.Kind);
        if (!entry)
            return false;
        entry->Accounts = ShortStr(form.Accounts);
        list.Insert(std::move(entry));
    }
    TBufFileStream* stream = TBufFileStream::Init(ShortStr(path), FileModeCreate);
    if (!stream)
        return false;
    bool written = StoreZOFormFile(*stream, list);
    if (written)
        stream->Flush();
    written = written && stream->Status == StreamOk;
    CloseStream(stream);
    return written;
}

// Charts over the demo month: money day by day through November 2026, and
// over the working period costs by ten-day parts and the structure of the
// costs as a pie.
bool WriteCharts(const std::string& path)
{
    const std::string from = "01.11.26", to = "01.12.26";
    TChartDefinitionList list;
    auto money = std::make_shared<TChartDefinition>(Utf8ToAnsi("Деньги в ноябре"), false, true);
    money->FromExpression = Utf8ToAnsi(from);
    money->ToExpression = Utf8ToAnsi(to);
    money->StepKind = 1;
    money->Items = {{Utf8ToAnsi("Касса"), Utf8ToAnsi("САЛЬДО_КД(\"50\")"), TChartItem::kAlways},
                    {Utf8ToAnsi("Расчётный счёт"), Utf8ToAnsi("САЛЬДО_КД(\"51\")"), TChartItem::kAlways}};
    money->Style.WordB = kChartGridValue;
    // Over the working period: set it to November 2026 to see the month.
    auto costs = std::make_shared<TChartDefinition>(Utf8ToAnsi("Затраты по декадам"), false, false);
    costs->StepKind = 4;
    costs->Items = {{Utf8ToAnsi("Производство"), Utf8ToAnsi("ОБОРОТ_Д(\"20\")"), TChartItem::kAlways},
                    {Utf8ToAnsi("Общехозяйственные"), Utf8ToAnsi("ОБОРОТ_Д(\"26\")"), TChartItem::kAlways},
                    {Utf8ToAnsi("На продажу"), Utf8ToAnsi("ОБОРОТ_Д(\"44\")"), TChartItem::kWhenNotZero}};
    costs->Style.Style = (costs->Style.Style & ~std::uint32_t(kChartGalleryMask)) | 2;  // bars
    costs->Style.WordB = kChartGridValue;
    auto structure = std::make_shared<TChartDefinition>(Utf8ToAnsi("Структура затрат"), true, false);
    structure->Items = costs->Items;
    structure->Style.Style = (structure->Style.Style & ~std::uint32_t(kChartGalleryMask)) | 5;  // pie
    for (auto& chart : {money, costs, structure})
        if (!list.Insert(chart))
            return false;
    const std::string bytes = WriteGraphDefinitions(list);
    return WriteWholeFile(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// The folder and every folder above it that is missing.
void MakeFolders(const std::string& folder)
{
    for (std::size_t at = folder.find_first_of("\\/"); at != std::string::npos; at = folder.find_first_of("\\/", at + 1))
        if (at > 0 && folder[at - 1] != ':')
            CreateDirectoryA(folder.substr(0, at).c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: lvdemodata <data folder> [<forms file> [<graph file> [<blank folder> <archive folder>]]]\n");
        return 2;
    }
    BoxFunction = &PrintBox;
    if (argc > 2 && GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES) {
        if (!WriteForms(argv[2])) {
            std::fprintf(stderr, "lvdemodata: writing %s failed\n", argv[2]);
            return 1;
        }
        std::fprintf(stderr, "lvdemodata: journal-order forms written to %s\n", argv[2]);
    }
    if (argc > 3 && GetFileAttributesA(argv[3]) == INVALID_FILE_ATTRIBUTES) {
        if (!WriteCharts(argv[3])) {
            std::fprintf(stderr, "lvdemodata: writing %s failed\n", argv[3]);
            return 1;
        }
        std::fprintf(stderr, "lvdemodata: charts written to %s\n", argv[3]);
    }
    if (argc > 5 && GetFileAttributesA((std::string(argv[4]) + "\\PKO.BLW").c_str()) == INVALID_FILE_ATTRIBUTES) {
        MakeFolders(argv[5]);
        if (!WriteDemoBlanks(argv[4], argv[5])) {
            std::fprintf(stderr, "lvdemodata: writing the blanks into %s and %s failed\n", argv[4], argv[5]);
            return 1;
        }
        std::fprintf(stderr, "lvdemodata: blanks written to %s, their archives to %s\n", argv[4], argv[5]);
    }
    const std::string folder = argv[1];
    if (GetFileAttributesA((folder + "\\LVW.DCF").c_str()) != INVALID_FILE_ATTRIBUTES)
        return 0;
    MakeFolders(folder);
    char full[MAX_PATH] = {};
    GetFullPathNameA(folder.c_str(), MAX_PATH, full, nullptr);
    TableIdServices = TTableIdServices{};
    TableIdServices.AllocateEventId = &CountIds;
    TableIdServices.SaveEventResult = &KeepResult;
    if (!InitDatabaseSession()) {
        std::fprintf(stderr, "lvdemodata: the database engine did not start\n");
        return 1;
    }
    hBdeDb db = 0;
    bool ok = OpenDatabaseHandle(db, full, false) && Fill(db);
    if (ok)
        ok = IniWriteString(ShortStr(std::string(full) + "\\LVW.DCF"), "Base", "Name",
                            ShortStr(Utf8ToAnsi("Демонстрационная база"))) != 0;
    if (db)
        CloseDatabaseHandle(db);
    EndBdeSession();
    std::fprintf(stderr, ok ? "lvdemodata: demo data written to %s\n" : "lvdemodata: writing %s failed\n", full);
    return ok ? 0 : 1;
}
