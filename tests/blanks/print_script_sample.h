// The print script the viewer writes for the two-page demo blank of the
// printing tests (margins 1.5 but the top, scale 0.85, landscape): what
// the viewer must write and what the print program reads.
#pragma once

#include <string>

#include "blank_script_support.h"

inline std::string FilledBlankPrintScript()
{
    return Cp("ФУНКЦИЯ ПЕЧАТЬ\r\n"
              "\r\n"
              "Description = \"Счёт \"\"Б\"\"\"\r\n"
              "Landscape = ДА\r\n"
              "LeftMargin = 1.5\r\n"
              "RightMargin = 1.5\r\n"
              "BottomMargin = 1.5\r\n"
              "DrawScale = 0.85\r\n"
              "\r\n"
              "ВЫВЕСТИ(3,1,\"Счёт на оплату \"\"Б\"\"\")\r\n"
              "ВЫВЕСТИ(1,3,\"Сумма:\")\r\n"
              "ВЫВЕСТИ(1,8,\"Вторая страница\")\r\n"
              "\r\n"
              "ВЫВЕСТИ(8,3,\"1 234,50 р.\")\r\n"
              "ВЫВЕСТИ(20,3,\"first\",ДА)\r\n"
              "ВЫВЕСТИ(20,5,\"third\",ДА)\r\n"
              "КОНЕЦ_СТРАНИЦЫ(6)\r\n"
              "ВСТАВИТЬ_РАМКУ(1,9,29,2,2)\r\n"
              "\r\n"
              "КОНЕЦ_ФУНКЦИИ\r\n");
}
