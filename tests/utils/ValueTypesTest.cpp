/*
 * Exercises the two value types through construction, resetting, scaling and their text form, in
 * which whole numbers print without a decimal point.
 */
#include "utils/Margin.h"
#include "utils/Size.h"

#include <gtest/gtest.h>

TEST(Margin, TakesValuesClockwiseFromTheTop) {
    Margin m(1, 2, 3, 4);
    EXPECT_EQ(m.top, 1);
    EXPECT_EQ(m.right, 2);
    EXPECT_EQ(m.bottom, 3);
    EXPECT_EQ(m.left, 4);
    EXPECT_EQ(m.horizontal(), 6);
    EXPECT_EQ(m.vertical(), 4);
    EXPECT_EQ(m.toString(), "[top: 1, right: 2, bottom: 3, left: 4]");
    // A single value goes to top and zeroes the other three; it is not repeated on every side.
    m.setValues(7);
    EXPECT_EQ(m.toString(), "[top: 7, right: 0, bottom: 0, left: 0]");

    Margin scaled = Margin(10, 10, 10, 10).scale(2);
    EXPECT_EQ(scaled.toString(), "[top: 20, right: 20, bottom: 20, left: 20]");
    // In doubles 1.5 * 0.1 is not exactly 0.15, and the text form shows it.
    EXPECT_EQ(Margin(1.5).scale(0.1).toString(), "[top: 0.15000000000000002, right: 0, bottom: 0, left: 0]");
}

TEST(Size, ScalesInPlace) {
    Size s(360, 360);
    EXPECT_EQ(&s.scale(0.5), &s);
    EXPECT_EQ(s.width, 180);
    EXPECT_EQ(s.height, 180);
    EXPECT_EQ(s.toString(), "[width: 180, height: 180]");
    s.setValues(2.25);
    EXPECT_EQ(s.toString(), "[width: 2.25, height: 0]");
}
