// SPDX-License-Identifier: MIT
// Which source each command line names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture_source.hpp"

namespace {

// Runs a table of command lines through chooseCaptureSource and checks the kind it returns, then
// the one field that matters for that kind. Rows hold the arguments alone; chooseFor puts a
// program name in front and builds the argv. In rows of another kind, cameraIndex and path are
// filler and go unchecked.
struct SourceCase {
    std::vector<std::string> arguments;  // after the program name
    SourceKind kind;
    int cameraIndex;
    std::string path;
};

CaptureSource chooseFor(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv{"bresenham-viewer"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    // Ends argv with a null pointer as main's does, which the count leaves out: {"1", "2"} makes
    // four entries and an argc of 3.
    argv.push_back(nullptr);
    return chooseCaptureSource(static_cast<int>(argv.size()) - 1, argv.data());
}

TEST(ChooseCaptureSource, FollowsTheFourRules) {
    // A lone digit is expected to pick a camera, but "03" and "10" are paths: length counts, not
    // numeric value.
    const SourceCase cases[] = {
        {{}, SourceKind::camera, 0, ""},
        {{"0"}, SourceKind::camera, 0, ""},
        {{"3"}, SourceKind::camera, 3, ""},
        {{"9"}, SourceKind::camera, 9, ""},
        {{"03"}, SourceKind::file, 0, "03"},
        {{"10"}, SourceKind::file, 0, "10"},
        {{"x"}, SourceKind::file, 0, "x"},
        {{"-"}, SourceKind::file, 0, "-"},
        {{"/"}, SourceKind::file, 0, "/"},  // the characters either side of '0'..'9'
        {{":"}, SourceKind::file, 0, ":"},
        {{""}, SourceKind::file, 0, ""},
        {{"\xB3"}, SourceKind::file, 0, "\xB3"},          // a single byte above 127
        {{"\xD9\xA3"}, SourceKind::file, 0, "\xD9\xA3"},  // a non-ASCII digit, in UTF-8
        {{"clip.avi"}, SourceKind::file, 0, "clip.avi"},
        {{"rtsp://host/stream"}, SourceKind::file, 0, "rtsp://host/stream"},
        {{"videotestsrc ! appsink"}, SourceKind::file, 0, "videotestsrc ! appsink"},
        {{"1", "2"}, SourceKind::none, 0, ""},
        {{"clip.avi", "clip.avi"}, SourceKind::none, 0, ""},
        {{"a", "b", "c"}, SourceKind::none, 0, ""},
    };
    for (const SourceCase& c : cases) {
        const CaptureSource source = chooseFor(c.arguments);
        const std::string label = testing::PrintToString(c.arguments);
        EXPECT_EQ(source.kind, c.kind) << label;
        // Tests the expected kind, so a wrong returned kind doesn't skip the field check.
        if (c.kind == SourceKind::camera) {
            EXPECT_EQ(source.cameraIndex, c.cameraIndex) << label;
        }
        if (c.kind == SourceKind::file) {
            EXPECT_EQ(source.path, c.path) << label;
        }
    }
}

}  // namespace
