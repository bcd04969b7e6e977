#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include "app/SkinEngine.h"

namespace tunelark::test {

// The skin the program starts with, on the whole application, for one test.
class WithSkin : public testing::Test {
protected:
    WithSkin() { EXPECT_TRUE(SkinEngine().Attach(*qApp, kWindowSkin)); }
    ~WithSkin() override { qApp->setStyleSheet({}); }
};

}  // namespace tunelark::test
