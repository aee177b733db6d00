#pragma once

// The classical person matte: people found per frame by the people detector, each box refined by
// GrabCut on a picture 320 pixels wide, the masks smoothed over neighbouring frames, written as a
// gray movie (white where a person is). Used by the local service's person-matte jobs.

#include <opencv2/core.hpp>

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace korvel::personmatte {

struct MatteRequest {
  std::filesystem::path input;
  std::filesystem::path output;
  double start_seconds = 0;
  double duration_seconds = 0;  // 0 or less: to the end of the video
};

struct MatteSummary {
  int frames = 0;
  int frames_with_people = 0;
};

// The GrabCut mask of the people boxes on a small colour picture: 255 where a person is, 0 elsewhere.
// `boxes` are in that picture's pixels; an empty list gives an all-zero mask.
[[nodiscard]] cv::Mat refine_people(const cv::Mat& small_bgr, const std::vector<cv::Rect>& boxes);

// Writes the matte movie of the request's range. `progress` hears 0..1 after each frame. Fails when
// no frame holds a person, so an empty matte is never written.
[[nodiscard]] std::expected<MatteSummary, std::string> make_person_matte(const MatteRequest& request,
                                                                         const std::function<void(double)>& progress);

}  // namespace korvel::personmatte
