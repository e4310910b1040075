// The main window over picture records that do not all decode: loading shows what it has and
// ends with the decoder's one line, whichever frame it is.
#include "app/kerrowind_vva.h"

#include <gtest/gtest.h>

#include "frames/records.h"
#include "playback/fake_window.h"

namespace kerrowind {
namespace {

TEST(KerrowindVVATest, AFrameThatDoesNotDecodeEndsTheRunWithItsError) {
    for (int bad : {0, 12}) {
        SCOPED_TRACE(bad);
        std::vector<test::Buffer> records = test::EmbeddedRecordsByFrame();
        records[bad] = test::Record(test::Buffer(300, 0x41));
        const test::Buffer bytes = test::Concat(records);

        const std::array<Picture, kFrameCount> unused{};
        auto fake = std::make_unique<FakeWindow>(unused);
        FakeWindow& window = *fake;
        std::string err;
        auto main_window = KerrowindVVA::Create(std::move(fake), bytes, &err);
        ASSERT_NE(main_window, nullptr) << err;  // nothing is decoded before activation

        EXPECT_FALSE(main_window->Activate(&err));
        EXPECT_EQ(err.rfind("frame " + std::to_string(bad) + ": JPEG stream does not decode", 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), std::string::npos) << err;
        // Frame 0 stays on screen while frames 1 to 11 load; a bad frame 0 shows nothing.
        EXPECT_EQ(window.shown.size(), bad == 0 ? 0u : 1u);
        EXPECT_EQ(window.pumps, bad == 0 ? 0 : bad - 1);
    }
}

}  // namespace
}  // namespace kerrowind
