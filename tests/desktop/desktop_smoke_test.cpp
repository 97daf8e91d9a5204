// The desktop program on a real X display (CI runs it under Xvfb): the window
// assembled as the program assembles it, on a working folder made of generated
// forms; a profile is opened, the pages processed and a form opened for review,
// and screenshots of both are saved and must show a page. The operator's whole
// flow - New, Process, Review, a click on a bubble, Reviewed OK, Accept - runs
// at a large and a small window size, through the real dialogs and controls.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "app/fakes/fake_settings_store.h"
#include "app/main_commands.h"
#include "app/main_window.h"
#include "app/process_run.h"
#include "app/profile_store.h"
#include "app/profile_strip.h"
#include "app/review_list.h"
#include "app/window_load.h"
#include "decode/freeimage_bitmap.h"
#include "decode/image_decoding.h"
#include "engine/analysis/bubble_detection.h"
#include "engine/analysis/question_proposal.h"
#include "engine/formats/current_profile.h"
#include "engine/pipeline/blank_form_detection.h"
#include "engine/pipeline/profile_creation.h"
#include "engine/pipeline/work_folder_setup.h"
#include "engine/storage/folder_listing.h"
#include "formgen/form_generator.h"
#include "gui/app_operations.h"
#include "gui/export_dialog_widget.h"
#include "gui/markwise_window.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;

struct DesktopSmoke : ::testing::Test {
  void SetUp() override {
    root = fs::temp_directory_path() / ("markwise-desktop-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    SilentPrompt quiet;
    ASSERT_TRUE(CreateWorkFolders(root.string(), quiet));
    settings.WorkDir = root.string();
    settings.DisplayDuringProcess = false;
    MakeFolder(3, true);
  }
  void TearDown() override { fs::remove_all(root); }

  // A blank answer sheet (made into the profile "Answers" when `profile`) and
  // `pages` filled scans.
  void MakeFolder(int pages, bool profile) {
    const WorkFolders folders = WorkFoldersOf(root.string());
    const formgen::FormLayout layout = formgen::StandardLayout(0);
    const std::string blank = folders.ProfileImages + "answers.tif";
    ASSERT_TRUE(formgen::SavePage(formgen::RenderForm(layout, {}).bitmap.get(), blank));
    for (int i = 1; i <= pages; ++i) {
      formgen::RenderOptions options;
      options.filled = formgen::RandomFills(layout.bubbles.size(), 0.2, static_cast<unsigned>(i));
      options.shiftX = 4 * (1 + (i - 1) % 3);
      const std::string page = folders.ProcessIn + "scan" + std::to_string(i) + ".tif";
      ASSERT_TRUE(formgen::SavePage(formgen::RenderForm(layout, options).bitmap.get(), page));
    }
    if (!profile) return;
    MakeProfile(folders, blank);
  }

  static void MakeProfile(const WorkFolders& folders, const std::string& blank) {
    CurrentProfile profile;
    profile.ProfileFilePath = folders.Profiles + "Answers.bsp";
    profile.ProfileName = "Answers";
    profile.SourceImagePath = blank;
    NullStatusBar status;
    NullProgressBar progress;
    SilentPrompt prompt;
    NullLogSink log;
    DetectionFeedback feedback{status, progress, prompt, log};
    NullPageDisplay view;
    ASSERT_TRUE(CreateProfileFromBlankForm(profile, {folders, 14, feedback, view}).ok());
  }

  // The window as the screen shows it, saved beside the test for a person to look at.
  static QImage Shot(QWidget& window, const std::string& name) {
    QTest::qWait(200);
    const QImage image = window.screen()->grabWindow(window.winId()).toImage();
    image.save(QString::fromStdString(name));
    return image;
  }

  // Not blank: many colours, dark ink and light paper, and the marks' colours.
  static void ExpectAPage(const QImage& image) {
    ASSERT_FALSE(image.isNull());
    std::set<QRgb> colours;
    int dark = 0;
    for (int y = 0; y < image.height(); y += 3) {
      for (int x = 0; x < image.width(); x += 3) {
        const QRgb pixel = image.pixel(x, y);
        colours.insert(pixel);
        if (qGray(pixel) < 60) ++dark;
      }
    }
    EXPECT_GT(colours.size(), 20u);
    EXPECT_GT(dark, 100);
  }

  fs::path root;
  AppSettings settings;
  fakes::FakeSettingsStore store;
};

void Trigger(MarkwiseWindow& window, const char* key) {
  QAction* action = window.MainToolbar().ActionOf(key);
  ASSERT_NE(action, nullptr) << key;
  ASSERT_TRUE(action->isEnabled() && action->isVisible()) << key;
  action->trigger();
}

struct FlowCase {
  int width;
  int height;
};

// The window and its app as the program starts them: connected, loaded, the
// tool-bar commands in the menus.
struct StartedWindow {
  StartedWindow(AppSettings& settings, SettingsStore& store)
      : app(window.screen(), settings, clock),
        operations(ConnectAppOperations(window, app, settings, store)) {
    LoadMainWindow(app, ImageLibraryAvailable(), operations.buildProfileStrip);
    window.AttachCommandMenus();
  }
  // Shown at that size, once the display has drawn it.
  bool Show(int width, int height) {
    window.resize(width, height);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
  }
  MarkwiseWindow window;
  const SystemClock clock;
  MainWindow app;
  const AppOperations operations;
};

class OperatorsFlow : public DesktopSmoke, public ::testing::WithParamInterface<FlowCase> {
 protected:
  void SetUp() override {
    DesktopSmoke::SetUp();
    // A folder of its own: eight scans and no profile yet.
    fs::remove_all(root);
    fs::create_directories(root);
    SilentPrompt quiet;
    ASSERT_TRUE(CreateWorkFolders(root.string(), quiet));
    settings.DisplayDuringProcess = true;
    MakeFolder(8, false);
  }
  std::string Name(const char* what) const {
    return std::string("desktop-") + what + "-" + std::to_string(GetParam().width) + "x" +
           std::to_string(GetParam().height) + ".png";
  }
};

TEST_P(OperatorsFlow, NewProcessReviewToggleOkAccept) {
  StartedWindow started(settings, store);
  MarkwiseWindow& window = started.window;
  MainWindow& app = started.app;
  window.resize(GetParam().width, GetParam().height);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // A new profile, as "New" makes it once its two questions are answered
  // (their order is the app's, tested with fakes).
  app.state.ProfileFilePath = (root / "Profiles" / "Answers.bsp").string();
  app.state.ProfileName = "Answers";
  app.state.SourceImagePath = (root / "ProfileImages" / "answers.tif").string();
  ASSERT_TRUE(CreateProfile(app));
  EXPECT_TRUE(fs::exists(root / "Profiles" / "Answers.bsp"));
  // The new profile is in the strip and the set at once.
  EXPECT_EQ(app.profiles.ProfileCount, 1);
  EXPECT_EQ(app.screen.ImgThumbnail1.ThumbCount(), 1);
  EXPECT_EQ(app.screen.lvwSettings.ItemCount(), 200);
  ExpectAPage(Shot(window, Name("profile")));

  // Process: one shot while it runs, with the progress in the status bar.
  QImage running;
  QTimer during;
  QObject::connect(&during, &QTimer::timeout, &during, [&] {
    if (running.isNull() && window.ProgressBar1().isVisible() &&
        window.ProgressBar1().value() >= 3) {
      running = window.QWidget::screen()->grabWindow(window.winId()).toImage();
    }
  });
  during.start(0);
  Trigger(window, "Process");
  during.stop();
  EXPECT_TRUE(fs::exists(root / "ProcessOut" / "scan8.xml"));
  EXPECT_FALSE(window.ProgressBar1().isVisible());
  ASSERT_FALSE(running.isNull());
  running.save(QString::fromStdString(Name("run")));
  ExpectAPage(running);

  // Review: the first form opens fitted to the width, its first bubble in sight.
  Trigger(window, "Review");
  KeyedList& forms = app.screen.lvwReview;
  ASSERT_EQ(forms.ItemCount(), 8);
  const std::string first = forms.ItemKey(1);
  forms.SelectItem(first);
  OnReviewItemSelected(app, first);
  PageViewWidget& page = window.ImgEdit1();
  ASSERT_TRUE(page.Fit().has_value());
  EXPECT_EQ(*page.Fit(), FitMode::PageWidth);
  EXPECT_LE(page.ShownWidth(), page.viewport()->width());
  EXPECT_GT(page.ShownWidth(), page.viewport()->width() * 9 / 10);

  // A click on the first bubble on the page toggles its mark.
  const std::vector<QRect> marks = page.MarksOf("0");
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_TRUE(page.viewport()->rect().contains(marks[0].center() + page.Origin()));
  const std::string before = app.screen.lvwSettings.SubItemText("OMR0", 2);
  QTest::mouseClick(page.viewport(), Qt::LeftButton, {}, marks[0].center() + page.Origin());
  EXPECT_NE(app.screen.lvwSettings.SubItemText("OMR0", 2), before);
  EXPECT_TRUE(app.state.FormDirty);
  ExpectAPage(Shot(window, Name("review")));

  Trigger(window, "Okay");
  EXPECT_FALSE(app.state.FormDirty);
  EXPECT_TRUE(forms.ItemChecked(first));

  // Accept moves the form on and opens the next one, ready to finish.
  Trigger(window, "AcceptForm");
  EXPECT_TRUE(fs::exists(root / "ProcessFinal" / (first + ".xml")));
  EXPECT_EQ(forms.ItemCount(), 7);
  EXPECT_TRUE(app.review.Opened);
  EXPECT_NE(BaseNameOf(app.state.ReviewFileName), first);
  EXPECT_TRUE(window.MainToolbar().ButtonEnabled("AcceptForm"));
  EXPECT_EQ(*page.Fit(), FitMode::PageWidth);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OperatorsFlow,
                         ::testing::Values(FlowCase{1600, 1000}, FlowCase{1024, 768}),
                         [](const ::testing::TestParamInfo<FlowCase>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

TEST_F(DesktopSmoke, OpensAProfileAndAReviewedForm) {
  StartedWindow started(settings, store);
  MarkwiseWindow& window = started.window;
  MainWindow& app = started.app;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  OnThumbnailClick(app, 1);
  EXPECT_EQ(app.current.BubbleCount, 200);
  ExpectAPage(Shot(window, "desktop-profile.png"));

  OnMainToolbarButton(app, "Process");
  EXPECT_TRUE(fs::exists(root / "ProcessOut" / "scan3.xml"));
  OnMainToolbarButton(app, "Review");
  ASSERT_EQ(app.screen.lvwReview.ItemCount(), 3);
  OnReviewItemSelected(app, app.screen.lvwReview.ItemKey(1));
  EXPECT_EQ(app.screen.lvwSettings.ItemCount(), 200);
  ExpectAPage(Shot(window, "desktop-review.png"));
}

QAction* MenuEntry(MarkwiseWindow& window, const char* name) {
  return window.findChild<QAction*>(name);
}

// Grouping on the page and an export from the File menu, through the real
// controls and dialogs.
TEST_F(DesktopSmoke, GroupsBubblesAndExportsTheAnswers) {
  StartedWindow started(settings, store);
  MarkwiseWindow& window = started.window;
  MainWindow& app = started.app;
  ASSERT_TRUE(started.Show(1600, 1000));
  OnThumbnailClick(app, 1);

  // Proposed, then two bubbles chosen with Ctrl+click and grouped anew.
  QAction* propose = MenuEntry(window, "ProposeQuestions");
  ASSERT_NE(propose, nullptr);
  propose->trigger();
  ASSERT_FALSE(app.current.questions.empty());
  EXPECT_TRUE(app.state.ProfileDirty);
  PageViewWidget& page = window.ImgEdit1();
  for (const char* group : {"1", "2"}) {
    const QRect mark = page.MarksOf(group).at(0);
    QTest::mouseClick(page.viewport(), Qt::LeftButton, Qt::ControlModifier,
                      mark.center() + page.Origin());
  }
  EXPECT_EQ(app.screen.lvwSettings.SelectedKeys(), (std::vector<std::string>{"OMR1", "OMR2"}));
  QTimer::singleShot(100, [] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      dialog->accept();
    }
  });
  MenuEntry(window, "GroupQuestion")->trigger();
  const std::vector<Question>& questions = app.current.questions;
  EXPECT_TRUE(std::any_of(questions.begin(), questions.end(), [](const Question& question) {
    return question.bubbles == std::vector<std::size_t>{1, 2};
  }));
  ExpectAPage(Shot(window, "desktop-questions.png"));
  OnMainToolbarButton(app, "Save");

  OnMainToolbarButton(app, "Process");
  OnMainToolbarButton(app, "Review");
  OnReviewItemSelected(app, app.screen.lvwReview.ItemKey(1));
  EXPECT_EQ(window.lvwSettings().ColumnHeader(3), "Fill");
  ExpectAPage(Shot(window, "desktop-review-fill.png"));

  const std::string out = (root / "answers.csv").string();
  QTimer::singleShot(100, [&out] {
    auto* dialog = dynamic_cast<ExportDialogWidget*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    dialog->OutField().setText(QString::fromStdString(out));
    dialog->grab().save("desktop-export-dialog.png");
    dialog->accept();
  });
  MenuEntry(window, "mnuExport")->trigger();
  EXPECT_TRUE(fs::exists(out));
  EXPECT_EQ(window.StatusBar1().PanelText("Message"), QString("Exported 3 pages to answers.csv"));
}

// The review list puts flagged pages first and lists a page left without a
// result; Next exception frames the first flagged question on the page; the
// page not read is read against the profile chosen for it.
TEST_F(DesktopSmoke, ReviewGoesFromExceptionToException) {
  StartedWindow started(settings, store);
  MarkwiseWindow& window = started.window;
  MainWindow& app = started.app;
  ASSERT_TRUE(started.Show(1600, 1000));
  Profile& answers = app.profiles.profiles.front();
  answers.questions = ProposeQuestions(answers.Verariz, answers.Verariz.size()).questions;
  ASSERT_EQ(answers.questions.size(), 40u);

  OnMainToolbarButton(app, "Process");
  fs::copy_file(root / "ProfileImages" / "answers.tif", root / "ProcessOut" / "stray.tif");
  OnMainToolbarButton(app, "Review");
  KeyedList& forms = app.screen.lvwReview;
  ASSERT_EQ(forms.ItemCount(), 4);
  EXPECT_EQ(forms.SubItemText("/stray.tif", 3), "not read");
  const std::string first = forms.ItemKey(1);
  EXPECT_FALSE(forms.SubItemText(first, 3).empty());
  forms.SelectItem(first);
  OnReviewItemSelected(app, first);
  QAction* next = window.findChild<QAction*>("NextException");
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(next->isEnabled());
  next->trigger();
  EXPECT_FALSE(window.ImgEdit1().HighlightedGroups().empty());
  EXPECT_EQ(window.lvwSettings().selectedItems().size(),
            window.ImgEdit1().HighlightedGroups().size());
  ExpectAPage(Shot(window, "desktop-exception.png"));

  forms.SelectItem("/stray.tif");
  OnReviewItemSelected(app, "/stray.tif");
  EXPECT_FALSE(next->isEnabled());
  ASSERT_TRUE(window.cboProfiles().isEnabled());
  window.cboProfiles().setCurrentIndex(0);
  emit window.cboProfiles().textActivated(window.cboProfiles().currentText());
  EXPECT_EQ(app.screen.lvwSettings.ItemCount(), 200);
  EXPECT_TRUE(next->isEnabled());
  EXPECT_FALSE(fs::exists(root / "ProcessOut" / "stray.xml"));
  ExpectAPage(Shot(window, "desktop-not-read.png"));
}

// With each page shown during the run, a page is still decoded only once: the
// view draws the page the run loaded.
TEST_F(DesktopSmoke, ARunWithDisplayDecodesEachPageOnce) {
  settings.DisplayDuringProcess = true;
  StartedWindow started(settings, store);
  MarkwiseWindow& window = started.window;
  MainWindow& app = started.app;
  window.resize(1280, 900);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // The profile's copies go first: the run itself writes none.
  for (const auto& entry : fs::directory_iterator(root / "Temp")) fs::remove(entry.path());
  const std::uint64_t before = DecodedFileCount();
  OnMainToolbarButton(app, "Process");
  EXPECT_EQ(DecodedFileCount() - before, 3u);
  EXPECT_TRUE(fs::exists(root / "ProcessOut" / "scan3.xml"));
  EXPECT_EQ(app.screen.lvwSettings.ItemCount(), 200);
  EXPECT_TRUE(fs::is_empty(root / "Temp"));
  ExpectAPage(Shot(window, "desktop-run.png"));
}

}  // namespace
}  // namespace markwise

int main(int argc, char** argv) {
  // Without XDG_RUNTIME_DIR Qt makes runtime-USER in the temporary folder and
  // leaves it there; a folder of the run's own is removed when the run ends.
  std::optional<QTemporaryDir> runtime;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    runtime.emplace(QDir::tempPath() + "/markwise-desktop-runtime-XXXXXX");
    if (runtime->isValid()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
  }
  QApplication application(argc, argv);
  // A message box no step answers would hold the test until its time runs
  // out: it is named on the error stream, to tell what it was.
  QTimer watchdog;
  QObject::connect(&watchdog, &QTimer::timeout, &watchdog, [] {
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    const auto* box = qobject_cast<const QMessageBox*>(modal);
    std::fprintf(stderr, "waiting on %s \"%s\" %s\n", modal->metaObject()->className(),
                 qPrintable(modal->windowTitle()), box ? qPrintable(box->text()) : "");
  });
  watchdog.start(5000);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
