/*
 * Checks the pool of reusable vectors and the matrix transform. Destroying a pooled vector zeroes
 * it and makes it available to getInstance again. The pool is shared, so both pool tests reset it
 * first and give back what they took.
 */
#include "logic/Vect.h"

#include <gtest/gtest.h>

TEST(Vect, PoolHandsBackTheLastGivenVectorWithNewValues) {
    Vect::resetPool();
    Vect* a = Vect::getInstance(1, 2, 3, 4);
    Vect* b = Vect::getInstance();
    EXPECT_EQ(b->x, 0);
    EXPECT_EQ(b->w, 0);
    a->destroy();
    b->destroy();
    EXPECT_EQ(a->x, 0);
    Vect* c = Vect::getInstance(5, 6, 7, 8);
    // b was given back last, so it comes out first, and a follows.
    EXPECT_EQ(c, b);
    EXPECT_EQ(c->x, 5);
    EXPECT_EQ(c->w, 8);
    EXPECT_EQ(Vect::getInstance(), a);
    c->destroy();
    a->destroy();
}

TEST(Vect, SecondDestroyAndStackVectorsNeverEnterThePool) {
    Vect::resetPool();
    Vect* a = Vect::getInstance(1, 1, 1, 1);
    a->destroy();
    a->destroy();
    EXPECT_EQ(Vect::poolSize(), 1);
    Vect local(3, 3, 3, 3);
    // A pooled stack vector would dangle once its scope ends.
    local.destroy();
    EXPECT_EQ(local.x, 0);
    EXPECT_EQ(Vect::poolSize(), 1);
    // Two holders never get the same vector.
    Vect* p = Vect::getInstance();
    Vect* q = Vect::getInstance();
    EXPECT_NE(p, q);
    p->destroy();
    q->destroy();
}

TEST(Vect, TransformAppliesRotationThenTranslationAndKeepsW) {
    Matrix3D m;
    m.m[0][0] = 0, m.m[0][1] = -1, m.m[1][0] = 1, m.m[1][1] = 0; // quarter turn about z
    m.t[0] = 10, m.t[1] = 20, m.t[2] = 30;
    Vect v(1, 2, 3, 9);
    v.transform(m)->minus(Vect(1, 1, 1));
    // x is 10 + (0 * 1 - 1 * 2) - 1 = 7.
    EXPECT_DOUBLE_EQ(v.x, 10 - 2 - 1);
    EXPECT_DOUBLE_EQ(v.y, 20 + 1 - 1);
    EXPECT_DOUBLE_EQ(v.z, 33 - 1);
    EXPECT_DOUBLE_EQ(v.w, 9);
}
