// The main window as it comes up: every control under its own name with its
// text, where the layout puts it at the restored size, how it follows a
// resize and the splitter, the fonts that draw Hangul, and the focus cycle.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <algorithm>

#include "ui/panels.h"
#include "ui/ui_test_support.h"

namespace morwick {
namespace {

// Most tests look controls up by object name instead of through the form's members, so a renamed
// or unnamed control fails here even when its member still works.
class LayoutTest : public WindowTest {
 protected:
  // The search goes down through all descendants, so a control is found whichever panel it sits
  // in. The result is null when no widget has the name.
  QWidget* Control(const char* name) {
    return form().findChild<QWidget*>(QString::fromLatin1(name));
  }
  // The control's rectangle in its parent's client area.
  QRect Geometry(const char* name) {
    QWidget* control = Control(name);
    // A missing control gives the default rectangle, 0 by 0, so that comparing it with an expected
    // rectangle fails with the control's name instead of reading through a null pointer.
    return control ? control->geometry() : QRect();
  }
};

// Each lookup names a widget class as well as an object name. A control of the right name but
// another class therefore comes back null and fails too.
TEST_F(LayoutTest, EveryControlUnderItsOwnNameWithItsText) {
  const std::pair<const char*, const char*> texts[] = {
      {"Button1", "폴더추가"},
      {"Button4", "폴더 Clear"},
      {"Button2", "파일확장자 변형작업 시작"},
      {"Button3", "원본파일복원"},
      {"bbStopWork", "작업중지"},
  };
  for (const auto& [name, text] : texts) {
    auto* button = form().findChild<QPushButton*>(name);
    // ASSERT leaves the test here, because the next line reads through the pointer.
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->text().toStdString(), text) << name;
  }
  const std::pair<const char*, const char*> labels[] = {
      {"LPath", "경로명"},
      {"LFileName", "파일명"},
      {"Label1",
       "※. 랜섬웨어는 다양한 종류(확장자)의 파일을 감염 대상으로 하지만 해당 종류가 아닌 파일은 "
       "감염되지 않습니다."},
      {"Label2",
       "※. Corvane 그룹웨어는 서버에 저장되는 파일을 자동으로 변형하여 랜섬웨어 감염 대상에서 "
       "회피하는 기능이 제공됩니다."},
      {"Label3",
       "※. 본 프로그램은 과거에 Corvane에 첨부하여 서버에 저장된 파일의 확장자를 일괄 변환하는 "
       "기능을 제공합니다."},
      {"Label4", "※. Corvane와 관련없는 폴더를 선택하여 변형하지 않도록 주의하시기 바랍니다. "},
      {"LHomePage", "https://www.morwick.example"},
  };
  for (const auto& [name, text] : labels) {
    auto* label = form().findChild<QLabel*>(name);
    ASSERT_NE(label, nullptr) << name;
    EXPECT_EQ(label->text().toStdString(), text) << name;
  }
  for (const char* name : {"Panel1", "Panel2", "Panel3", "Panel4", "Panel5"})
    EXPECT_NE(Control(name), nullptr) << name;
  EXPECT_NE(form().findChild<QListView*>("lvPathList"), nullptr);
  EXPECT_NE(form().findChild<QListView*>("reLog"), nullptr);
  EXPECT_NE(form().findChild<QProgressBar*>("pgbPath"), nullptr);
  EXPECT_NE(form().findChild<QProgressBar*>("pgbFile"), nullptr);
  EXPECT_NE(form().findChild<QSplitter*>("Splitter1"), nullptr);
  EXPECT_NE(form().findChild<QFileDialog*>("FileOpenDialog1"), nullptr);
  auto* menu = form().findChild<QMenu*>("PopupMenu1");
  ASSERT_NE(menu, nullptr);
  // The single entry is asserted before actions()[0] is read below.
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->objectName(), "N1");
  EXPECT_EQ(menu->actions()[0]->text().toStdString(), "선택폴더 제외");
  EXPECT_EQ(form().windowTitle().toStdString(),
            "Corvane  그룹웨어 파일확장자변형유틸 - 랜섬웨어 대응용도");
}

// The numbers fit together: 102 of header and 529 of body make the height of 631, and 458 of left
// panel, 3 of splitter and 513 of right panel make the width of 974. In each side panel a list of
// 466 and a bar of 63 fill the 529. Change one figure and its partners must change with it.
TEST_F(LayoutTest, RestoredClientAreaCentredWithLayoutAt96Dpi) {
  EXPECT_EQ(form().size(), QSize(974, 631));
  const QPoint screen_centre = form().screen()->availableGeometry().center();
  EXPECT_LE((form().geometry().center() - screen_centre).manhattanLength(), 2);  // rounding

  // Each rectangle is relative to the control's own parent, which is why several start at 0, 0
  // without overlapping on screen.
  const std::pair<const char*, QRect> expected[] = {
      {"Panel5", {0, 0, 974, 102}},     {"Panel1", {0, 0, 458, 529}},
      {"Panel3", {461, 0, 513, 529}},   {"Panel2", {0, 466, 458, 63}},
      {"Panel4", {0, 466, 513, 63}},    {"Button1", {5, 8, 84, 41}},
      {"Button4", {91, 8, 75, 41}},     {"Button2", {194, 8, 157, 42}},
      {"Button3", {353, 8, 90, 42}},    {"pgbPath", {16, 47, 96, 11}},
      {"pgbFile", {118, 47, 96, 11}},   {"bbStopWork", {448, 8, 59, 41}},
      {"lvPathList", {0, 0, 458, 466}}, {"reLog", {0, 0, 513, 466}},
  };
  for (const auto& [name, rect] : expected) EXPECT_EQ(Geometry(name), rect) << name;

  const std::pair<const char*, QPoint> label_positions[] = {
      {"Label1", {24, 8}},  {"Label2", {24, 31}}, {"Label3", {24, 54}},
      {"Label4", {24, 76}}, {"LPath", {16, 11}},  {"LFileName", {16, 29}},
  };
  for (const auto& [name, position] : label_positions)
    EXPECT_EQ(Geometry(name).topLeft(), position) << name;
  EXPECT_EQ(Geometry("LHomePage").top(), 79);
  // QRect::right() is the last column inside the rectangle, left + width - 1, hence the extra 1: a
  // label ending at column 960 leaves 974 - 1 - 960 = 13 free. Top and right gap are checked but
  // not the width, which may vary with the font.
  EXPECT_EQ(974 - 1 - Geometry("LHomePage").right(), 13);
}

TEST_F(LayoutTest, LabelsShowTheirWholeText) {
  for (const char* name : {"Label1", "Label2", "Label3", "Label4", "LHomePage", "LPath"}) {
    auto* label = form().findChild<QLabel*>(name);
    ASSERT_NE(label, nullptr);
    // The width is compared with what the label's own font needs, so the check holds whichever
    // font was matched.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << name;
    EXPECT_LE(label->geometry().right(), label->parentWidget()->width()) << name;
  }
}

// The extra width must go to the right panel alone, while the header and the two button bars keep
// their heights.
TEST_F(LayoutTest, ResizeKeepsRightAnchoredControlsAndLeftPanelWidth) {
  form().resize(1300, 800);
  // The pending events are handled first, so that the geometry read below is that of the new size.
  QApplication::processEvents();

  EXPECT_EQ(Geometry("Panel1").width(), 458);
  EXPECT_EQ(Geometry("Panel5").width(), 1300);
  EXPECT_EQ(Geometry("Panel5").height(), 102);
  EXPECT_EQ(Control("Panel5")->width() - 1 - Geometry("LHomePage").right(), 13);
  // The same gap as at the restored size, where the button ends at 448 + 59 = 507 in a bar 513
  // wide.
  EXPECT_EQ(Control("Panel4")->width() - 1 - Geometry("bbStopWork").right(), 6);
  EXPECT_EQ(Geometry("Panel4").height(), 63);
  EXPECT_EQ(Geometry("Panel2").height(), 63);
  EXPECT_EQ(Geometry("Button2"), QRect(194, 8, 157, 42));
}

// The folder list's rows are the list box's item height apart, or the
// font's line where the font is taller: never the style's roomier rows.
TEST_F(LayoutTest, FolderListRowsAreTheItemHeightOrTheFontsLineApart) {
  testing::TempFolder tree;
  // Picking "store" lists the folder and its subfolder, which gives the two rows needed to measure
  // a distance.
  tree.MakeFolder("store/sub");
  TForm1Access::AddPickedFolder(form(), tree.Text("store"));
  QListView* list = form().lvPathList;
  ASSERT_EQ(list->model()->rowCount(), 2);
  const int spacing = list->visualRect(list->model()->index(1, 0)).top() -
                      list->visualRect(list->model()->index(0, 0)).top();
  // With a font line of 15 the rows are 15 apart; with one of 11 they stay 12 apart.
  EXPECT_EQ(spacing, std::max(12, QFontMetrics(list->font()).height()));
}

// A long path in the bar below the activity log is cut short of the stop
// button, however narrow the window gets.
TEST_F(LayoutTest, PathAndFileNameStopShortOfTheStopButton) {
  // 305 characters, far wider than the bar at either window width tried below.
  const QString long_name = QString(300, QLatin1Char('x')) + QStringLiteral(".docx");
  for (const char* name : {"LPath", "LFileName"}) {
    auto* label = form().findChild<TLabel*>(name);
    ASSERT_NE(label, nullptr);
    label->SetTextSized(long_name);
    for (int width : {974, 700}) {
      form().resize(width, 631);
      QApplication::processEvents();
      EXPECT_LT(label->geometry().right(), Geometry("bbStopWork").left())
          << name << " at " << width;
      // Only the label's rectangle is limited; text() must still return the whole name.
      EXPECT_EQ(label->text(), long_name) << name;
    }
    // Back to the restored size, so that the second label starts from the same layout as the
    // first.
    form().resize(974, 631);
  }
}

TEST_F(LayoutTest, DraggingSplitterChangesOnlyLeftPanelWidth) {
  // Handle 0 of a QSplitter is always hidden; handle 1 is the one between the first two panes.
  QSplitterHandle* handle = form().Splitter1->handle(1);
  ASSERT_NE(handle, nullptr);
  const QPoint grip(handle->width() / 2, handle->height() / 2);

  QTest::mousePress(handle, Qt::LeftButton, {}, grip);
  QTest::mouseMove(handle, grip + QPoint(-100, 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(-100, 0));
  QApplication::processEvents();

  // The handle follows the mouse to the pixel Qt rounds it to.
  EXPECT_NEAR(Geometry("Panel1").width(), 358, 1);
  // What the left panel loses the right one gains: about 358 + 613 = 971, the window's width less
  // the 3 of the handle. The sum is exact even where the drag is rounded by a pixel.
  EXPECT_EQ(Geometry("Panel1").width() + Geometry("Panel3").width(), 974 - 3);
  EXPECT_EQ(Geometry("Panel5"), QRect(0, 0, 974, 102));
  EXPECT_EQ(Geometry("Panel1").height(), 529);
}

TEST_F(LayoutTest, MaximizedThenRestoredGivesBack974By631) {
  form().showMaximized();
  // The events are handled after each change of state, so that the window has settled before it is
  // asked.
  QApplication::processEvents();
  EXPECT_TRUE(form().isMaximized());
  form().showNormal();
  QApplication::processEvents();
  EXPECT_EQ(form().size(), QSize(974, 631));
}

// What one control's font must ask for: the size in pixels and the families in order of
// preference.
struct FontRow {
  const char* control;
  int pixel_size;
  QStringList requested;
};

TEST_F(LayoutTest, FontsRequestWindowsFacesFirstAndDrawHangul) {
#ifdef _WIN32
  // Each Windows face falls back to the other, then to the system's choice.
  const QStringList gulim = {"굴림", "Gulim", "맑은 고딕", "Malgun Gothic"};
  const QStringList malgun = {"맑은 고딕", "Malgun Gothic", "굴림", "Gulim"};
#else
  const QStringList gulim = {"굴림", "Gulim", "NanumGothic"};
  const QStringList malgun = {"맑은 고딕", "Malgun Gothic", "NanumBarunGothic", "NanumGothic"};
#endif
  const FontRow rows[] = {
      {"Button1", 12, gulim}, {"lvPathList", 12, gulim}, {"LPath", 12, gulim},
      {"Label1", 13, malgun}, {"LHomePage", 13, malgun}, {"reLog", 12, malgun},
  };
  for (const FontRow& row : rows) {
    QWidget* control = Control(row.control);
    ASSERT_NE(control, nullptr) << row.control;
    const QFont font = control->font();
    // families() is the list that was asked for, compared with its order; which family was really
    // matched is checked through QFontInfo below.
    EXPECT_EQ(font.families(), row.requested) << row.control;
    EXPECT_EQ(font.pixelSize(), row.pixel_size) << row.control;
    // One installed family of the list is enough to require that the match comes from the list.
    const bool one_installed =
        std::any_of(row.requested.begin(), row.requested.end(),
                    [](const QString& family) { return QFontDatabase::hasFamily(family); });
    const QFontInfo resolved(font);
    // With none of them installed (a Windows without Korean fonts, or Wine,
    // whose font folder here holds Debian's Nanum fonts) the system's
    // matching chooses; whatever it chose must draw Hangul all the same.
    if (one_installed) {
      EXPECT_TRUE(row.requested.contains(resolved.family()))
          << row.control << " got " << resolved.family().toStdString();
    }
    EXPECT_TRUE(QFontMetrics(font).inFontUcs4(U'가'))
        << row.control << " got " << resolved.family().toStdString();
  }
}

TEST_F(LayoutTest, TabCyclesThroughTheSevenFocusableControls) {
  form().activateWindow();
  // Without an active window QApplication::focusWidget() can be null, and the key clicks below
  // would have no target.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
  form().Button1->setFocus();
  QStringList visited;
  // Eight steps for seven controls: the name is noted before Tab is pressed, so the first entry is
  // the starting point and the eighth shows that the cycle closes.
  for (int step = 0; step < 8; ++step) {
    visited.append(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  // The order is not the one on screen: Button4 stands second from the left in its bar but comes
  // after Button3 here.
  EXPECT_EQ(visited, QStringList({"Button1", "Button2", "Button3", "Button4", "lvPathList", "reLog",
                                  "bbStopWork", "Button1"}));
}

}  // namespace
}  // namespace morwick
