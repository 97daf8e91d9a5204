// The desktop program on a real X display (CI runs it under Xvfb): the window
// assembled as the program assembles it, on a working folder made of generated
// forms; a profile is opened, the pages processed and a form opened for review,
// and screenshots of both are saved and must show a page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <optional>
#include <set>

#include "app/fakes/fake_settings_store.h"
#include "app/main_commands.h"
#include "app/main_window.h"
#include "app/process_run.h"
#include "app/profile_strip.h"
#include "app/review_list.h"
#include "app/window_load.h"
#include "decode/freeimage_bitmap.h"
#include "decode/image_decoding.h"
#include "engine/analysis/bubble_detection.h"
#include "engine/formats/current_profile.h"
#include "engine/pipeline/blank_form_detection.h"
#include "engine/pipeline/profile_creation.h"
#include "engine/pipeline/work_folder_setup.h"
#include "formgen/form_generator.h"
#include "gui/app_operations.h"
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
    MakeFolder();
  }
  void TearDown() override { fs::remove_all(root); }

  // A blank answer sheet made into the profile "Answers", and three filled scans.
  void MakeFolder() {
    const WorkFolders folders = WorkFoldersOf(root.string());
    const formgen::FormLayout layout = formgen::StandardLayout(0);
    const std::string blank = folders.ProfileImages + "answers.tif";
    ASSERT_TRUE(formgen::SavePage(formgen::RenderForm(layout, {}).bitmap.get(), blank));
    for (int i = 1; i <= 3; ++i) {
      formgen::RenderOptions options;
      options.filled = formgen::RandomFills(layout.bubbles.size(), 0.2, static_cast<unsigned>(i));
      options.shiftX = 4 * i;
      const std::string page = folders.ProcessIn + "scan" + std::to_string(i) + ".tif";
      ASSERT_TRUE(formgen::SavePage(formgen::RenderForm(layout, options).bitmap.get(), page));
    }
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

TEST_F(DesktopSmoke, OpensAProfileAndAReviewedForm) {
  MarkwiseWindow window;
  const SystemClock clock;
  MainWindow app(window.screen(), settings, clock);
  const AppOperations operations = ConnectAppOperations(window, app, settings, store);
  LoadMainWindow(app, ImageLibraryAvailable(), operations.buildProfileStrip);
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

// With each page shown during the run, a page is still decoded only once: the
// view draws the page the run loaded.
TEST_F(DesktopSmoke, ARunWithDisplayDecodesEachPageOnce) {
  settings.DisplayDuringProcess = true;
  MarkwiseWindow window;
  const SystemClock clock;
  MainWindow app(window.screen(), settings, clock);
  const AppOperations operations = ConnectAppOperations(window, app, settings, store);
  LoadMainWindow(app, ImageLibraryAvailable(), operations.buildProfileStrip);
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
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
