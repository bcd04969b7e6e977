/*
 * Declares the single top-level window. Its constructor builds the tab control and the four pages;
 * the accessors hand out references to them.
 */
#pragma once

#include <QWidget>

#include "app/AboutPage.h"
#include "app/DownloadsPage.h"
#include "app/MainPage.h"
#include "app/MvPage.h"
#include "app/TabControl.h"

namespace tunelark {

// The one window: its title and place, and the tab control with its pages.
class MainWindow final : public QWidget {
    Q_OBJECT

public:
    // Page indexes follow the order in which the constructor adds the pages; kMainPage is the page
    // shown at start.
    static constexpr int kMainPage = 0;
    static constexpr int kMvPage = 1;
    static constexpr int kAboutPage = 2;
    static constexpr int kDownloadsPage = 3;

    MainWindow(RowStore& results, RowStore& qualities, DownloadQueue& downloads);

    // Each pointer is set once in the constructor by `new`, so dereferencing it is valid for the
    // window's lifetime.
    [[nodiscard]] TabControl& Tabs() const { return *tabs_; }
    [[nodiscard]] MainPage& Main() const { return *main_; }
    [[nodiscard]] MvPage& Mv() const { return *mv_; }
    [[nodiscard]] AboutPage& About() const { return *about_; }
    [[nodiscard]] DownloadsPage& Downloads() const { return *downloads_; }

private:
    TabControl* tabs_;
    MainPage* main_;
    MvPage* mv_;
    AboutPage* about_;
    DownloadsPage* downloads_;
};

}  // namespace tunelark
