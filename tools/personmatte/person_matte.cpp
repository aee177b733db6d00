/*
 * Turns a stretch of video into a gray movie by streaming: a frame is read, searched for people at
 * detection size and segmented at a small work size, and its mask joins a sliding window of at
 * most three. Output runs one frame behind input, because a mask is averaged with both neighbours,
 * so the last frame is written after the loop. Errors travel back as results, and whether the
 * stretch holds people is known only once reading has ended.
 */
#include "tools/personmatte/person_matte.h"

#include "platform/image/image.h"
#include "platform/media/frame_convert.h"
#include "platform/media/media_reader.h"
#include "platform/media/movie_writer.h"
#include "platform/vision/people_detector.h"

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

namespace korvel::personmatte {
namespace {

constexpr int kWorkWidth = 320;
// People shorter than the detector's 128-pixel window are found on a picture enlarged to this height.
constexpr int kDetectHeight = 720;

cv::Mat to_bgr(const platform::PackedImage& packed) {
  // The Mat only wraps the packed pixels, taking the rows to follow each other without padding.
  // The conversion fills a buffer of its own, so the returned picture does not depend on `packed`.
  cv::Mat rgb(packed.height, packed.width, CV_8UC3, const_cast<std::uint8_t*>(packed.pixels.data()));
  cv::Mat bgr;
  cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
  return bgr;
}

std::vector<cv::Rect> people_boxes(const platform::PeopleDetector& detector, const cv::Mat& bgr,
                                   const cv::Size& small) {
  // A 240-row frame is enlarged 3 times; a 1080-row frame stays as it is.
  const double enlarge = std::max(1.0, static_cast<double>(kDetectHeight) / bgr.rows);
  cv::Mat picture = bgr;
  if (enlarge > 1.0) cv::resize(bgr, picture, cv::Size(), enlarge, enlarge, cv::INTER_LINEAR);
  std::vector<cv::Rect> boxes;
  const auto found = detector.detect(picture);
  // A failed detection counts as a frame without people and does not stop the run.
  if (!found) return boxes;
  // Maps from the searched picture straight to the work picture: a 320 by 240 video is searched
  // 960 wide, so x 300 becomes 100.
  const double to_small = static_cast<double>(small.width) / picture.cols;
  const cv::Rect inside(0, 0, small.width, small.height);
  for (const auto& person : *found) {
    if (person.confidence < 0.2F) continue;
    const cv::Rect box(static_cast<int>(std::lround(person.rect.x * to_small)),
                       static_cast<int>(std::lround(person.rect.y * to_small)),
                       static_cast<int>(std::lround(person.rect.width * to_small)),
                       static_cast<int>(std::lround(person.rect.height * to_small)));
    // A detection may reach past the picture's edge, and refine_people uses these boxes as
    // submatrices, which OpenCV refuses outside the picture.
    const cv::Rect clipped = box & inside;
    if (clipped.width >= 4 && clipped.height >= 8) boxes.push_back(clipped);
  }
  return boxes;
}

// The masks around the middle one averaged (the middle one counting twice), written as a full-size gray frame.
std::expected<void, std::string> write_smoothed(platform::MovieWriter& writer, const std::deque<cv::Mat>& window,
                                                std::size_t middle, cv::Size full) {
  cv::Mat sum = cv::Mat::zeros(window[middle].size(), CV_32F);
  double weights = 0;
  for (std::size_t i = 0; i < window.size(); ++i) {
    // Of three masks, a person in the middle one alone comes out at 2/4, in one neighbour alone at
    // 1/4. With two masks, at either end of the movie, the shares are 2/3 and 1/3.
    const double weight = i == middle ? 2.0 : 1.0;
    cv::Mat as_float;
    window[i].convertTo(as_float, CV_32F, weight / 255.0);
    sum += as_float;
    weights += weight;
  }
  sum /= weights;
  cv::Mat large;
  cv::resize(sum, large, full, 0, 0, cv::INTER_LINEAR);
  auto picture = platform::Image::create_unset(full.width, full.height);
  if (!picture) return std::unexpected(picture.error());
  for (int y = 0; y < full.height; ++y) {
    const float* source = large.ptr<float>(y);
    auto* row = picture->row(y);
    for (int x = 0; x < full.width; ++x) {
      const float v = std::clamp(source[x], 0.0F, 1.0F);
      row[x] = {v, v, v, 1.0F};
    }
  }
  return writer.write_frame(*picture, true);
}

}  // namespace

cv::Mat refine_people(const cv::Mat& small_bgr, const std::vector<cv::Rect>& boxes) {
  cv::Mat result = cv::Mat::zeros(small_bgr.size(), CV_8UC1);
  if (boxes.empty()) return result;
  // Pixels outside the boxes are fixed as background; GrabCut decides only inside them, in one run
  // over all boxes.
  cv::Mat mask(small_bgr.size(), CV_8UC1, cv::Scalar(cv::GC_BGD));
  for (const auto& box : boxes) mask(box).setTo(cv::Scalar(cv::GC_PR_FGD));
  cv::Mat background;
  cv::Mat foreground;
  try {
    cv::grabCut(small_bgr, mask, cv::Rect(), background, foreground, 3, cv::GC_INIT_WITH_MASK);
  } catch (const cv::Exception&) {
    // GrabCut throws when it has no background samples, as when a box covers the whole picture;
    // the plain boxes then serve as the mask.
    for (const auto& box : boxes) result(box).setTo(255);
    return result;
  }
  result.setTo(255, (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD));
  return result;
}

std::expected<MatteSummary, std::string> make_person_matte(const MatteRequest& request,
                                                           const std::function<void(double)>& progress) {
  auto reader = platform::VideoReader::open(request.input);
  if (!reader) return std::unexpected(reader.error());
  const auto& info = reader->info();
  const cv::Size full(info.display_width(), info.display_height());
  if (full.width <= 0 || full.height <= 0)
    return std::unexpected(fmt::format("影片沒有畫面：{}", request.input.string()));
  // A 1920 by 1080 video gives 320 by 180; the lower bound of 2 matters only for extremely wide
  // pictures.
  const cv::Size small(
      kWorkWidth,
      std::max(2, static_cast<int>(std::lround(static_cast<double>(kWorkWidth) * full.height / full.width))));
  auto detector = platform::PeopleDetector::create();
  if (!detector) return std::unexpected(detector.error());
  if (auto seeked = reader->seek(std::max(0.0, request.start_seconds)); !seeked) return std::unexpected(seeked.error());

  platform::MovieSettings settings;
  settings.width = full.width;
  settings.height = full.height;
  const double fps = info.fps > 0 ? info.fps : 30.0;
  // The rate is kept to three decimals: 29.97 becomes 29970/1000.
  settings.fps_num = static_cast<int>(std::lround(fps * 1000));
  settings.fps_den = 1000;
  auto writer = platform::MovieWriter::create(request.output, settings);
  if (!writer) return std::unexpected(writer.error());

  // Without a requested duration the video's own length is the end; if that is 0 too, the time
  // limit below is skipped and reading goes on until the frames run out.
  const double end = request.duration_seconds > 0 ? request.start_seconds + request.duration_seconds : info.duration;
  MatteSummary summary;
  // For frames A to D: A is written when B arrives, B when C does, C when D does, and D after the
  // loop. Dropping the oldest mask after a write keeps the next one due at index 1.
  std::deque<cv::Mat> window;
  std::size_t written = 0;
  auto flush_one = [&](std::size_t middle) { return write_smoothed(*writer, window, middle, full); };
  while (true) {
    auto next = reader->next_frame();
    if (!next) return std::unexpected(next.error());
    if (!next->has_value()) break;
    const platform::VideoFrame& frame = **next;
    // A seek can land before the start, so earlier frames are dropped. The range is half open: 2 s
    // from 2 s at 10 fps takes 2.0 to 3.9, which is 20 frames.
    if (frame.time() + 1e-6 < request.start_seconds) continue;
    if (end > 0 && frame.time() >= end - 1e-6) break;
    platform::ConvertOptions options;
    options.layout = platform::PixelLayout::rgb8;
    options.rotation = info.rotation;
    auto packed = platform::convert_frame(frame, options);
    if (!packed) return std::unexpected(packed.error());
    const cv::Mat bgr = to_bgr(*packed);
    cv::Mat small_bgr;
    cv::resize(bgr, small_bgr, small, 0, 0, cv::INTER_AREA);
    const auto boxes = people_boxes(*detector, bgr, small);
    if (!boxes.empty()) ++summary.frames_with_people;
    window.push_back(refine_people(small_bgr, boxes));
    ++summary.frames;
    // With three masks in hand the middle one is written, smoothed with both neighbours.
    if (window.size() == 2 && written == 0) {
      if (auto done = flush_one(0); !done) return std::unexpected(done.error());
      ++written;
    } else if (window.size() == 3) {
      if (auto done = flush_one(1); !done) return std::unexpected(done.error());
      ++written;
      window.pop_front();
    }
    // An unknown end would make the divisor zero or negative, so progress then stays silent until
    // the final 1.0.
    if (end > request.start_seconds)
      progress(std::clamp((frame.time() - request.start_seconds) / (end - request.start_seconds), 0.0, 1.0));
  }
  if (summary.frames == 0) return std::unexpected("這段時間裡沒有畫面。");
  if (summary.frames_with_people == 0) return std::unexpected("畫面裡找不到人。");
  // The last frame (or the only one) has no later neighbour.
  if (written < static_cast<std::size_t>(summary.frames)) {
    if (auto done = flush_one(window.size() - 1); !done) return std::unexpected(done.error());
  }
  if (auto finished = writer->finish(); !finished) return std::unexpected(finished.error());
  progress(1.0);
  return summary;
}

}  // namespace korvel::personmatte
