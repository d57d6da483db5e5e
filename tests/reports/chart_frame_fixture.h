// An MDI frame for the chart windows and lists, with the locale texts and
// the chart list emptied around each test.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "core/message_box.h"
#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "outside/lvlocale/lvlocale.h"
#include "reports/chart_definitions.h"
#include "ui/mdi_windows.h"

class ChartFrameTest : public ::testing::Test {
protected:
    // box answers every message box while the test runs.
    void OpenFrame(MessageBoxFunction box, int width, int height)
    {
        static bool localeLoaded = false;
        if (!localeLoaded) {
            LoadLibraryA(LVLOCALE_FILE_NAME);
            InitLocaleModule();
            localeLoaded = true;
        }
        savedBox = BoxFunction;
        BoxFunction = box;
        ChartDefinitionList.reset();
        frame = new TMdiFrameWindow(Utf8ToAnsi("Рамка").c_str(), nullptr);
        frame->X = 0;
        frame->Y = 0;
        frame->W = width;
        frame->H = height;
        ASSERT_TRUE(frame->CreateHandle());
        ShowWindow(frame->HWnd, SW_SHOW);
    }
    void TearDown() override
    {
        DisposeObject(frame);
        BoxFunction = savedBox;
        ChartDefinitionList.reset();
    }

    MessageBoxFunction savedBox = nullptr;
    TMdiFrameWindow *frame = nullptr;
};
