// The demo's blanks: a cash receipt order and a turnover summary over the
// demo books, written as blank files the program fills, prints and keeps in
// its archive.
#include "demo_blanks.h"

#include <windows.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "blanks/archive/blank_archive.h"
#include "blanks/archive/byte_stream.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "core/utf8_text_stream.h"

namespace {

struct TField {
    std::string Name;    // the input's variable, or the output's name
    std::string Source;  // the output's expression; empty for an input
    std::uint8_t Type;   // input type
    int X, Y, Width;     // the line and column of the page text, from 0
};

struct TDemoBlank {
    const char* File;
    const char* Title;
    const char* Part;
    const char* Archive;
    std::vector<const char*> Lines;
    std::vector<TField> Fields;
};

void AddField(TBlankModel& model, const TField& field)
{
    // Element places count lines and columns from 1.
    auto element = std::make_unique<TFieldElement>(&model, field.X + 1, field.Y + 1, field.Width, 1);
    const bool input = field.Source.empty();
    element->FieldKind = input ? kFieldInput : kFieldOutput;
    element->IsInput = input ? 1 : 0;
    element->EditorStop = input ? 1 : 0;
    element->InputType = field.Type;
    element->DecPlaces = 2;
    FieldSetSource(*element, Utf8ToAnsi(input ? field.Name : field.Source));
    FieldSetIdent(*element, Utf8ToAnsi(field.Name), 0);
    FieldSetPrinted(*element, true);
    model.Elements.push_back(std::move(element));
}

bool WriteBlank(const std::string& folder, const TDemoBlank& blank)
{
    TBlankModel model;
    model.Header.Title.SetText(Utf8ToAnsi(blank.Title));
    model.Header.Part.SetText(Utf8ToAnsi(blank.Part));
    model.Header.Archive.SetText(blank.Archive);
    model.Lines.clear();
    for (const char* line : blank.Lines)
        model.Lines.emplace_back(Utf8ToAnsi(line));
    for (const TField& field : blank.Fields)
        AddField(model, field);
    TByteStream out;
    if (model.StoreBinary(out))
        return false;
    const std::string path = folder + "\\" + blank.File;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.Bytes().data()), static_cast<std::streamsize>(out.Bytes().size()));
    return bool(file);
}

// Money and settlements of the demo month: net opening balance (debit
// positive), the turnovers and the net closing balance of each account
// over the reporting period.
std::vector<TField> SummaryFields()
{
    std::vector<TField> fields;
    int y = 5;
    for (const std::string account : {"50", "51", "60", "62", "41"}) {
        const std::string a = "(\"" + account + "\")";
        const std::string columns[4][2] = {{"Начало" + account, "САЛЬДО_НД" + a + " - САЛЬДО_НК" + a},
                                           {"Дебет" + account, "ОБОРОТ_Д" + a},
                                           {"Кредит" + account, "ОБОРОТ_К" + a},
                                           {"Конец" + account, "САЛЬДО_КД" + a + " - САЛЬДО_КК" + a}};
        for (int column = 0; column < 4; ++column)
            fields.push_back({columns[column][0], columns[column][1], kInputNumber, 10 + column * 15, y, 14});
        ++y;
    }
    fields.push_back({"Составил", "", kInputString, 12, y + 1, 30});
    return fields;
}

}  // namespace

bool WriteDemoBlanks(const std::string& folder, const std::string& archiveFolder)
{
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA(archiveFolder.c_str(), nullptr);
    const TDemoBlank order{
        "PKO.BLW",
        "Приходный кассовый ордер",
        "Касса",
        "PKO",
        {"",
         "            ПРИХОДНЫЙ КАССОВЫЙ ОРДЕР N",
         "",
         " Дата:",
         " Принято от:",
         " Основание:",
         " Кредит счёта:",
         " Сумма, руб.:",
         "",
         " Остаток в кассе на конец периода:",
         " Остаток с этим ордером:",
         "",
         " Главный бухгалтер ____________      Кассир ____________"},
        {{"НомерОрдера", "", kInputString, 43, 1, 8},
         {"ДатаОрдера", "", kInputDate, 16, 3, 12},
         {"ПринятоОт", "", kInputString, 16, 4, 40},
         {"Основание", "", kInputString, 16, 5, 40},
         {"КоррСчет", "", kInputAccount, 16, 6, 12},
         {"СуммаОрдера", "", kInputNumber, 16, 7, 14},
         {"ОстатокКассы", "САЛЬДО_КД(\"50\") - САЛЬДО_КК(\"50\")", kInputNumber, 36, 9, 14},
         {"ОстатокПосле", "САЛЬДО_КД(\"50\") - САЛЬДО_КК(\"50\") + СуммаОрдера", kInputNumber, 36, 10, 14}}};
    const TDemoBlank summary{
        "OBOROT.BLW",
        "Оборотная сводка по деньгам и расчётам",
        "Отчёты",
        "OBOROT",
        {"",
         "      ОБОРОТНАЯ СВОДКА ПО ДЕНЕЖНЫМ СРЕДСТВАМ И РАСЧЁТАМ",
         "              за отчётный период",
         "",
         " Счёт     Сальдо на начало   Оборот дебет   Оборот кредит  Сальдо на конец",
         "  50",
         "  51",
         "  60",
         "  62",
         "  41",
         "",
         " Составил:"},
        SummaryFields()};
    // A filled blank goes into an archive file that exists: each gets an
    // empty one.
    for (const TDemoBlank* blank : {&order, &summary})
        if (!WriteBlank(folder, *blank) || !TBlankArchive::Create(archiveFolder + "\\" + blank->Archive + ".BAR"))
            return false;
    return true;
}
