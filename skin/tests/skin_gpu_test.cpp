// The GPU twin on the software renderer: whole frames against the CPU pipeline, the frame driver's
// choices and summary, the work slots, the heap and its idle trim, the marker file, the log, and
// every way the GPU path gives way to the CPU pipeline.
#include "platform/image/image_file.h"
#include "skin/cpu_pipeline.h"
#include "skin/face_detect.h"
#include "skin/gpu_backend.h"
#include "skin/gpu_frame.h"
#include "skin/gpu_pipeline.h"
#include "skin/skin_entry.h"
#include "skin/tests/skin_gpu_env.h"
#include "skin/tests/synthetic_face.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace kvskin {
namespace {

using korvel::platform::Image;

// Renders photo and painted frames through the GPU path and through the CPU pipeline, and takes
// the CPU result as the reference. The SkinGpu fixture opens the GPU side once and removes the log
// before each test; Photo and AllOn supply input, CpuRender the reference and Compare the measure.
// A frame that gives way to the CPU must match the reference exactly, while a true GPU frame gets
// a small tolerance. Tests that set a binding limit, a clock or a row-box choice through
// gpu::testing put it back, since later tests in the process use the same GPU side.
const std::filesystem::path kPhoto = "/usr/share/doc/libdlib19.1/examples/faces/2009_004587.jpg";

class SkinGpu : public ::testing::Test {
 protected:
  // The folders come first: UseTestFolders sets the environment variables that move the log and
  // admit the software renderer, and they must stand before EnsureExt first touches the GPU.
  static void SetUpTestSuite() {
    testing::UseTestFolders();
    ASSERT_TRUE(gpu::EnsureExt()) << gpu::LastError();
  }
  void SetUp() override {
    // The error_code form keeps a missing log from throwing. With the old log gone, whatever
    // ReadLog finds was written by the running test.
    std::error_code error;
    std::filesystem::remove(SkinLogPath(), error);
  }
};

// A log that does not exist gives an empty string, because both iterators of an unopened stream
// are at the end. The marker test relies on this to show that nothing was logged.
std::string ReadLog() {
  std::ifstream file(SkinLogPath());
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The example photo scaled to the height of a W × H frame, centred on mid grey (opaque).
Image Photo(int W, int H) {
  auto read = korvel::platform::read_image_file(kPhoto);
  EXPECT_TRUE(read.has_value());
  if (!read) return {};
  // Both cv::Mat headers wrap the images' own memory without a copy, four floats per pixel, so
  // what is drawn into the target lands in the returned image.
  const cv::Mat source(read->height(), read->width(), CV_32FC4, read->pixels().data());
  auto made = Image::create(W, H);
  cv::Mat target(H, W, CV_32FC4, made->pixels().data());
  target.setTo(cv::Scalar(0.5, 0.5, 0.5, 1.0));
  // The width is capped at W first and the height then follows the capped width, which keeps the
  // proportions. A 1000×500 photo in a 640×360 frame would want 720 columns, gets 640, and so
  // becomes 320 rows with 20 grey rows above and below.
  const int w = std::min(W, read->width() * H / read->height());
  const int h = std::min(H, read->height() * w / read->width());
  // The sub-rectangle is a view of the right size and type, so resize fills it in place instead of
  // allocating, and the grey around it survives.
  cv::resize(source, target(cv::Rect((W - w) / 2, (H - h) / 2, w, h)), cv::Size(w, h), 0, 0, cv::INTER_AREA);
  return std::move(*made);
}

const float* Pixels(const Image& image) { return reinterpret_cast<const float*>(image.pixels().data()); }

// The CPU pipeline on a frame, with the faces given or found.
std::vector<float> CpuRender(const Image& image, const Settings& s, const FaceData* faces) {
  std::vector<float> out(image.pixel_count() * 4);
  Scratch scratch;
  FaceData found;
  // Detection runs only for a null list. An empty list counts as given, so a caller can ask for a
  // frame without faces; when nothing is found the pointer stays null.
  if (faces == nullptr && s.faceDetect == 1 && DetectFaces(Pixels(image), image.width(), image.height(), found)) {
    faces = &found;
  }
  Process(Pixels(image), out.data(), image.width(), image.height(), s, scratch, faces);
  return out;
}

// The worst and mean differences cover the three colour channels only. Alpha is held to exact
// equality, as a retouch must not change coverage.
struct Compared {
  float worst = 0;
  double mean = 0;
  bool alphaSame = true;
};

// Both vectors hold four floats per pixel and have the same, non-zero length; the loop bound and
// the mean come from the first one alone.
Compared Compare(const std::vector<float>& a, const std::vector<float>& b) {
  Compared c;
  double sum = 0;
  for (std::size_t k = 0; k < a.size(); k += 4) {
    for (int ch = 0; ch < 3; ++ch) {
      const float d = std::abs(a[k + ch] - b[k + ch]);
      // std::max would keep the old value when handed a NaN, since comparisons with NaN are false.
      // Counting it as a full-scale 1.0 makes a NaN fail the bounds.
      c.worst = std::max(c.worst, std::isnan(d) ? 1.0f : d);
      sum += d;
    }
    if (a[k + 3] != b[k + 3]) c.alphaSame = false;
  }
  c.mean = sum / (3.0 * static_cast<double>(a.size() / 4));
  return c;
}

// Every retouch on except the grain (whose pattern the two paths draw apart at full size).
nlohmann::json AllOn(bool faceOnly) {
  return {{"smoothing", 80}, {"texture", 60},     {"lines", 90},       {"spots", 90},
          {"even", 90},      {"forehead", 70},    {"underEye", 70},    {"tear", 60},
          {"folds", 70},     {"darkCircles", 70}, {"faceLight", 60},   {"shine", 60},
          {"lipLines", 60},  {"lipColor", 60},    {"mouthCorner", 60}, {"faceOnly", faceOnly ? 1 : 0},
          {"feather", 4},    {"protect", 70}};
}

// Both paths get the same settings and the same face list, so a difference can only come from the
// rendering and not from the detection.
TEST_F(SkinGpu, WholeFramesMatchTheCpuPipeline) {
  struct Case {
    std::string name;
    bool photo;
    int W, H;
    float faceWidth;  // painted face only
    nlohmann::json params;
    int wantD;
    bool wantRect;      // the retouch is bounded by a face rectangle
    int rowBoxes = -1;  // the renderer's choice, or the group-memory row box forced on
    float scale = 0;    // the length unit forced, without faces (0: the frame's own, with its faces)
  };
  // The odd size of the last case leaves one pixel over in both directions when halved: 641 = 2 ·
  // 320 + 1 and 361 = 2 · 180 + 1. Its edge boxes therefore cover fewer pixels than the others.
  const std::vector<Case> cases = {
      {"painted, small face, 1280×720, only the face", false, 1280, 720, 220, AllOn(true), 1, true},
      {"painted, large face, 1920×1080", false, 1920, 1080, 700, AllOn(false), 2, false},
      {"photo, 1280×720, defaults", true, 1280, 720, 0, nlohmann::json::object(), 1, false},
      {"photo, 1920×1080, only the faces", true, 1920, 1080, 0, AllOn(true), 1, false},
      {"painted, 640×360, row boxes with transposes", false, 640, 360, 200, AllOn(false), 1, false, 1},
      {"painted, 641×361 reduced by 2 (partial edge boxes), no faces", false, 641, 361, 200, AllOn(false), 2, false, -1,
       2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    FaceData faces;
    if (c.photo) {
      image = Photo(c.W, c.H);
      ASSERT_TRUE(DetectFaces(Pixels(image), c.W, c.H, faces)) << "no face in the photo";
    } else {
      auto painted = testing::MakeSyntheticFace(c.W, c.H, c.W * 0.5f, c.H * 0.52f, c.faceWidth);
      image = std::move(painted.image);
      faces = std::move(painted.faces);
    }
    Settings s = MakeSettings(c.params, c.W, c.H, 7);
    // Faces can change the reduction, as a 3840×2160 frame shows below (2 with a face of 500, 4
    // without). The list is emptied so that the forced unit alone decides.
    if (c.scale > 0) {
      s.scale = c.scale;
      faces.clear();
    }
    EXPECT_EQ(gpu::Downscale(s, &faces), c.wantD);
    const std::vector<float> cpu = CpuRender(image, s, &faces);
    // Filled with −1 so that a float the GPU path never writes shows up as a large difference.
    std::vector<float> gpuOut(image.pixel_count() * 4, -1.0f);
    Scratch scratch;
    char msg[256];
    // The forced choice is undone right after the run and before the ASSERT, which may leave the
    // test, so it cannot carry over into later tests.
    gpu::testing::SetRowBoxes(c.rowBoxes);
    const auto done =
        gpu::testing::RunGpuPath({Pixels(image), gpuOut.data(), c.W, c.H}, s, scratch, faces, msg, sizeof msg);
    gpu::testing::SetRowBoxes(-1);
    ASSERT_TRUE(done.has_value()) << gpu::LastError();
    EXPECT_NE(std::string(msg).find("| gpu "), std::string::npos) << msg;
    const Compared diff = Compare(gpuOut, cpu);
    // The worst channel may be two 8-bit steps off, the mean only a fifth of a step: rounding
    // passes, a shift of the whole picture does not.
    EXPECT_LE(diff.worst, 2.0f / 255.0f);
    EXPECT_LT(diff.mean, 0.2 / 255.0);
    EXPECT_TRUE(diff.alphaSame);
    // The retouch did something, and nothing outside the face rectangle moved.
    EXPECT_GT(Compare(gpuOut, std::vector<float>(Pixels(image), Pixels(image) + gpuOut.size())).worst, 0.02f);
    int x0 = 0, y0 = 0, x1 = c.W, y1 = c.H;
    const bool rect = FaceROI(s, &faces, c.W, c.H, x0, y0, x1, y1);
    // The flag is checked in one direction: a case that sets it must yield a rectangle, and a case
    // that yields one without it still gets the check of the outside below.
    if (c.wantRect) {
      EXPECT_TRUE(rect);
    }
    if (rect) {
      // Differences are counted and asserted once, so a leak gives one number instead of a message
      // per pixel. Equality is exact and includes alpha, since pixels outside the half-open
      // rectangle must be passed through unchanged.
      int moved = 0;
      for (int y = 0; y < c.H; ++y) {
        for (int x = 0; x < c.W; ++x) {
          if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
          const std::size_t k = 4 * (static_cast<std::size_t>(y) * c.W + x);
          for (int ch = 0; ch < 4; ++ch) moved += gpuOut[k + ch] != Pixels(image)[k + ch] ? 1 : 0;
        }
      }
      EXPECT_EQ(moved, 0);
    }
  }
}

TEST_F(SkinGpu, TheDriverFindsFacesOnTheGpuAndSaysWhatItDid) {
  const Image image = Photo(640, 360);
  const Settings s = MakeSettings(nlohmann::json::object(), 640, 360, 0);
  std::vector<float> out(image.pixel_count() * 4);
  Scratch scratch;
  char msg[256];
  const auto faces = gpu::NativeProcess({Pixels(image), out.data(), 640, 360}, s, scratch, msg, sizeof msg);
  ASSERT_TRUE(faces.has_value());
  EXPECT_GE(*faces, 1);
  // regex_match must consume the whole message, so an added, missing or reordered field fails. The
  // pattern also fixes d=1 for this size and asks for at least one face.
  const std::regex summary(
      "Δ=[0-9]+\\.[0-9]{5} in=[0-9]+\\.[0-9]{3} mask=[0-9]+\\.[0-9]{3} grain=0 \\| gpu 640x360 roi=[0-9]+x[0-9]+ d=1 "
      "low=[0-9]+x[0-9]+ faces=[1-9][0-9]* nb=0 找臉[0-9]+\\.[0-9]ms GPU[0-9]+\\.[0-9]ms 等[0-9]+\\.[0-9]ms "
      "總[0-9]+\\.[0-9]ms");
  EXPECT_TRUE(std::regex_match(std::string(msg), summary)) << msg;
  // The null list makes the reference run its own detection, so this bound also covers a
  // disagreement between the faces the two routes find.
  const Compared diff = Compare(out, CpuRender(image, s, nullptr));
  EXPECT_LE(diff.worst, 2.0f / 255.0f);
  // A diagnostic view goes to the CPU pipeline.
  Settings view = s;
  view.view = 1;
  ASSERT_TRUE(gpu::NativeProcess({Pixels(image), out.data(), 640, 360}, view, scratch, msg, sizeof msg));
  // The count still comes from the first call, so the message also shows that the fallback saw as
  // many faces as the GPU run.
  EXPECT_EQ(std::string(msg), "cpu-fallback faces=" + std::to_string(*faces));
  EXPECT_EQ(Compare(out, CpuRender(image, view, nullptr)).worst, 0.0f);
}

TEST_F(SkinGpu, FaceImageAndDownscaleFollowTheFrameAndTheFace) {
  // The frame is brought to 720 columns with its proportions kept, 2250 · 720 / 4000 = 405, while
  // a 640-wide frame is already smaller and is not enlarged.
  EXPECT_EQ(gpu::FaceImage(4000, 2250).sw, 720);
  EXPECT_EQ(gpu::FaceImage(4000, 2250).sh, 405);
  EXPECT_EQ(gpu::FaceImage(640, 360).sw, 640);
  struct Case {
    int W, H;
    float faceWidth;  // 0: no face
    int want;
  };
  for (const Case c :
       {Case{3840, 2160, 500, 2}, Case{3840, 2160, 0, 4}, Case{1280, 720, 0, 1}, Case{1920, 1080, 0, 2}}) {
    SCOPED_TRACE(std::to_string(c.W) + " " + std::to_string(c.faceWidth));
    const Settings s = MakeSettings(nlohmann::json::object(), c.W, c.H, 0);
    FaceData faces;
    // Two contour points faceWidth apart are enough of a face here, because the reduction depends
    // on how wide the contour is.
    if (c.faceWidth > 0) faces.push_back(Face{.contour = {{100, 100}, {100 + c.faceWidth, 100}}});
    EXPECT_EQ(gpu::Downscale(s, c.faceWidth > 0 ? &faces : nullptr), c.want);
  }
}

TEST_F(SkinGpu, FourThreadsTakeThreeSlotsAndTheFourthWaitsOnItsOwn) {
  std::atomic<int> held{0};
  // Indexed by slot, not by thread: which holder gets which slot is up to the scheduler, and the
  // test needs to free chosen slots.
  std::atomic<bool> release[gpu::kSlots] = {false, false, false};
  std::vector<std::thread> holders;
  std::atomic<int> slotOf[3] = {-1, -1, -1};
  for (int t = 0; t < 3; ++t) {
    holders.emplace_back([&, t] {
      const int slot = gpu::AcquireSlot();
      // Stored before the counter goes up, so once the main thread sees three holders all three
      // entries are filled in.
      slotOf[t] = slot;
      ++held;
      while (!release[slot]) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      gpu::ReleaseSlot(slot);
    });
  }
  while (held < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::vector<int> taken = {slotOf[0], slotOf[1], slotOf[2]};
  std::sort(taken.begin(), taken.end());
  EXPECT_EQ(taken, (std::vector<int>{0, 1, 2}));
  std::atomic<int> fourth{-1};
  std::atomic<int> expected{-1};
  std::thread waiter([&] {
    // The slot a blocked thread waits for is its thread id's hash modulo the slot count. It is
    // worked out inside the thread, whose id it needs, and published before the call that blocks.
    expected = static_cast<int>(std::hash<std::thread::id>{}(std::this_thread::get_id()) % gpu::kSlots);
    const int slot = gpu::AcquireSlot();
    fourth = slot;
    gpu::ReleaseSlot(slot);
  });
  while (expected < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The other two slots come free: the fourth keeps waiting for the slot of its thread.
  for (int k = 0; k < gpu::kSlots; ++k) {
    if (k != expected) release[k] = true;
  }
  // That the thread does not wake can only be observed over a span of time; these 150 ms give it
  // the chance to take one of the freed slots wrongly.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(fourth.load(), -1);
  release[expected] = true;
  waiter.join();
  EXPECT_EQ(fourth.load(), expected.load());
  for (auto& h : holders) h.join();
}

TEST_F(SkinGpu, AHeapIsKeptWhileItsSlotIsUsedAndTrimmedAMinuteAfter) {
  auto now = std::chrono::steady_clock::now();
  // The clock reads the local variable by reference, so adding to it moves time without sleeping.
  // It has to be taken out again before the variable goes out of scope.
  gpu::testing::SetClock([&] { return now; });
  int slot = 0;
  {
    testing::HeldGpuSlot held;
    ASSERT_TRUE(held.ok());
    slot = held.slot();
    gpu::GlBackend backend(slot, nullptr);
    // Three million floats are 12,000,000 bytes, about 11.4 MiB, which steps of 1 MiB round up to
    // the 12 MiB expected below.
    ASSERT_NE(backend.Heap(3'000'000), nullptr);
    gpu::TrimLater(slot);
  }
  now += std::chrono::seconds(30);
  {
    testing::HeldGpuSlot held;
    // The timeline needs the same slot again: uses at 0 s and 30 s make trims due at 60 s and 90
    // s. At 61 s the first runs and must leave the heap, at 91 s the second frees it.
    ASSERT_EQ(held.slot(), slot);
    gpu::TrimLater(slot);  // used again within the minute
  }
  now += std::chrono::seconds(31);
  gpu::testing::RunDueTrims();
  // A lower bound, because a slot's heap outlives its holder and an earlier test may have left a
  // larger one.
  EXPECT_GE(gpu::SlotInfo(slot).heapBytes, 12u * 1048576u) << "the first trim must see the later use";
  now += std::chrono::seconds(30);
  gpu::testing::RunDueTrims();
  EXPECT_EQ(gpu::SlotInfo(slot).heapBytes, 0u);
  gpu::testing::SetClock(nullptr);
  // A heap asked for no floats is one step of 1 MiB.
  testing::HeldGpuSlot held;
  gpu::GlBackend backend(held.slot(), nullptr);
  ASSERT_NE(backend.Heap(0), nullptr);
  EXPECT_EQ(gpu::SlotInfo(held.slot()).heapBytes, 1048576u);
}

TEST_F(SkinGpu, TheMarkerFileAsFileOrFolderSendsFramesToTheCpu) {
  const Image image = Photo(320, 180);
  const Settings s = MakeSettings(nlohmann::json::object(), 320, 180, 0);
  const std::filesystem::path marker = SkinLogPath().parent_path() / "Skin.cpu";
  // The log's folder may not exist yet, as nothing has to have been logged before this test.
  std::filesystem::create_directories(marker.parent_path());
  for (bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "folder" : "file");
    if (folder) {
      std::filesystem::create_directory(marker);
    } else {
      std::ofstream(marker).close();
    }
    std::vector<float> out(image.pixel_count() * 4);
    Scratch scratch;
    char msg[256];
    const auto faces = gpu::NativeProcess({Pixels(image), out.data(), 320, 180}, s, scratch, msg, sizeof msg);
    ASSERT_TRUE(faces.has_value());
    EXPECT_EQ(std::string(msg), "cpu-fallback faces=" + std::to_string(*faces));
    EXPECT_EQ(Compare(out, CpuRender(image, s, nullptr)).worst, 0.0f);
    // Removed inside the loop because the folder of the second round takes the same path, and a
    // marker left behind would send later tests to the CPU.
    std::filesystem::remove(marker);
  }
  EXPECT_EQ(ReadLog(), "") << "the marker is not a failure";
}

TEST_F(SkinGpu, TheLogRestartsPastItsLimit) {
  std::filesystem::create_directories(SkinLogPath().parent_path());
  // Opening the file for writing truncates it, so each round starts at exactly the given size: one
  // byte past the limit restarts the log, the limit itself still appends. A restarted log holds
  // one short line and is therefore smaller than before.
  for (const std::size_t size : {std::size_t{32769}, std::size_t{32768}}) {
    SCOPED_TRACE(size);
    std::ofstream(SkinLogPath()) << std::string(size, 'x');
    gpu::NativeLog("一行");
    const std::string log = ReadLog();
    EXPECT_TRUE(log.ends_with(" gpu 一行\n")) << log.substr(log.size() > 40 ? log.size() - 40 : 0);
    EXPECT_EQ(log.size() > size, size == 32768);
  }
}

TEST_F(SkinGpu, AFrameLargerThanOneBindingFallsBackWithItsReason) {
  const Image image = Photo(640, 360);
  const Settings s = MakeSettings(nlohmann::json::object(), 640, 360, 0);
  // The RGBA frame alone takes 640 · 360 · 16 = 3,686,400 bytes, well over this limit of
  // 1,048,576.
  gpu::testing::SetBindingLimit(1048576);
  std::vector<float> out(image.pixel_count() * 4);
  Scratch scratch;
  char msg[256];
  const auto faces = gpu::NativeProcess({Pixels(image), out.data(), 640, 360}, s, scratch, msg, sizeof msg);
  gpu::testing::SetBindingLimit(0);
  // Falling back is not a failure for the caller: a face count still comes back, and only the
  // error text, the log and the summary tell of the refusal.
  ASSERT_TRUE(faces.has_value());
  EXPECT_EQ(gpu::LastError(), "畫面太大，超過 GPU 單一緩衝上限");
  EXPECT_NE(ReadLog().find(" gpu GPU 全流程失敗，改用 CPU：畫面太大，超過 GPU 單一緩衝上限\n"), std::string::npos)
      << ReadLog();
  EXPECT_EQ(std::string(msg), "cpu-fallback faces=" + std::to_string(*faces));
  EXPECT_EQ(Compare(out, CpuRender(image, s, nullptr)).worst, 0.0f);
}

TEST_F(SkinGpu, AnAllocationFailureOfTheSampleListsFallsBackInsteadOfEscaping) {
  const Image image = Photo(640, 360);
  const Settings s = MakeSettings(nlohmann::json::object(), 640, 360, 0);
  std::vector<float> out(image.pixel_count() * 4);
  Scratch scratch;
  char msg[256];
  gpu::testing::FailNextSampleList();
  // Declared outside because EXPECT_NO_THROW wraps its statement in a scope of its own, and the
  // result is needed afterwards.
  std::optional<int> faces;
  EXPECT_NO_THROW(faces = gpu::NativeProcess({Pixels(image), out.data(), 640, 360}, s, scratch, msg, sizeof msg));
  ASSERT_TRUE(faces.has_value());
  EXPECT_GE(*faces, 1) << "the sample lists are taken only with faces";
  EXPECT_NE(ReadLog().find("GPU 全流程失敗，改用 CPU：GPU 管線的樣本表記憶體不足"), std::string::npos) << ReadLog();
  EXPECT_EQ(Compare(out, CpuRender(image, s, nullptr)).worst, 0.0f);
}

// A backend that only answers that it has a frame, for the pipeline's refusals.
class FrameOnlyBackend final : public gpu::Backend {
 public:
  // With no heap and failing loads and stores, a run that passed the early checks could not
  // produce a frame.
  float* Heap(std::size_t) override { return nullptr; }
  void Run(int, const gk::SKP&, int) override {}
  bool Sync() override { return true; }
  [[nodiscard]] bool HasExt() const override { return true; }
  bool ExtLoad(int, std::size_t) override { return false; }
  bool ExtStore(std::size_t, std::size_t, std::size_t) override { return false; }
};

TEST_F(SkinGpu, EachEarlyRefusalOfThePipelineSaysItsOwnReason) {
  FrameOnlyBackend backend;
  Scratch scratch;
  Settings s;
  struct Case {
    int W, H, view;
    std::string want;
  };
  // 4096 · 2048 is 8,388,608 pixels, exactly one over the limit named in the message.
  for (const Case& c : {Case{4096, 2048, 0, "8,388,607"}, Case{64, 64, 2, "診斷畫面"}}) {
    // An older error is planted first, so finding the wanted text proves that the refusal replaced
    // it.
    gpu::SetErr("較早的另一個錯誤");
    s.view = c.view;
    EXPECT_FALSE(gpu::ProcessFullGPU(backend, c.W, c.H, s, scratch, nullptr));
    EXPECT_NE(gpu::LastError().find(c.want), std::string::npos) << gpu::LastError();
  }
  EXPECT_TRUE(gpu::ProcessFullGPU(backend, 0, 10, Settings{}, scratch, nullptr)) << "an empty frame is done";
}

// Run by its own CTest entry with the GL driver folder pointed nowhere, so no EGL display works.
TEST(SkinGpuWithoutEgl, TheCpuPipelineTakesTheFrameAndTheLogSaysWhyOnce) {
  // A plain TEST, since the fixture demands a working GPU. It also needs a process of its own,
  // because the first outcome of EnsureInit is remembered.
  if (std::getenv("KORVEL_TEST_NO_EGL") == nullptr) GTEST_SKIP() << "runs as skin_gpu_noegl_test";
  testing::UseTestFolders();
  EXPECT_FALSE(gpu::EnsureInit());
  const std::string first = gpu::LastError();
  EXPECT_TRUE(first.starts_with("沒有可用的 GPU 裝置")) << first;
  EXPECT_FALSE(gpu::EnsureInit());
  EXPECT_EQ(gpu::LastError(), first) << "a second try answers the first failure";
  const Image image = Photo(320, 180);
  const Settings s = MakeSettings(nlohmann::json::object(), 320, 180, 0);
  std::vector<float> out(image.pixel_count() * 4);
  Scratch scratch;
  // Two frames take the fallback, yet a single log line is expected below: the reason is reported
  // once and not for each frame.
  for (int round = 0; round < 2; ++round) {
    auto done = ProcessFrame(Pixels(image), out.data(), 320, 180, s, scratch);
    ASSERT_TRUE(done.has_value()) << done.error();
  }
  EXPECT_EQ(Compare(out, CpuRender(image, s, nullptr)).worst, 0.0f);
  std::ifstream file(SkinLogPath());
  std::string line;
  int lines = 0;
  while (std::getline(file, line)) {
    if (line.find(" gpu ") != std::string::npos) {
      ++lines;
      EXPECT_NE(line.find("GPU 無法使用，改用 CPU：沒有可用的 GPU 裝置"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace kvskin
