/*
 * Checks the width setText returns for one caption.
 */
#include "FakeGL.h"
#include "text/TextLabel.h"

#include <gtest/gtest.h>

TEST(Smoke, LabelWidth) {
    TextLabel label;
    // Seven bytes, space included, at 19 units each.
    EXPECT_EQ(label.setText("LEVEL 1"), 133);
}
