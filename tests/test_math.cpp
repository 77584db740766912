// Tests of core/math: matrix order conventions, rotations, orientation pairs, angle helpers,
// projection round trips, easing/timers and the random generator's exact sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/clock.h"
#include "core/math.h"
#include "core/settings.h"
#include "render/view.h"

namespace {

// Tolerance for single-float results; the matrices go through sin and cos of kHalfPi, which leave
// residues near 1e-7 rather than exact zeros.
constexpr float kEps = 1e-5f;
// π/2 cut to float precision, so a quarter turn is close to but not exactly 90 degrees and every
// check against it uses a tolerance.
constexpr float kHalfPi = 1.5707963f;

// Compares component by component so a failure names the axis; passing eps 0 demands exact values,
// as the zero-length normalise check does.
void ExpectVec(const Vec3& got, const Vec3& want, float eps = kEps)
{
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// Takes the point by value and transforms the copy in place, so a test can write the expected
// result inline.
Vec3 Apply(const Mat4& m, Vec3 p)
{
    MTH_Transform(m, p);
    return p;
}

} // namespace

TEST(MathMatrix, TranslateComesAfterAndPreTranslateBefore)
{
    const Vec3 origin = { 0, 0, 0 };
    // The rotation leaves the origin where it is, so any offset in the result comes only from the
    // translation; appended after, it lands at (1,0,0) unrotated.
    Mat4 after = MTH_RotationZ(kHalfPi);
    MTH_Translate(after, { 1, 0, 0 });
    ExpectVec(Apply(after, origin), { 1, 0, 0 });

    Mat4 before = MTH_RotationZ(kHalfPi);
    // Applied before the rotation, the same offset is itself turned a quarter about z: (1,0,0)
    // becomes (0,1,0).
    MTH_PreTranslate(before, { 1, 0, 0 });
    ExpectVec(Apply(before, origin), { 0, 1, 0 });
}

TEST(MathMatrix, MultiplyPreMultiplyAndPreScaleOrder)
{
    Mat4 t = MTH_MakeIdentity();
    MTH_Translate(t, { 1, 0, 0 });
    const Mat4 rz = MTH_RotationZ(kHalfPi);

    // MTH_Multiply(m, o) is o × m: o (the rotation) acts first.
    Mat4 prod = MTH_Multiply(t, rz);
    // Trace: (1,0,0) rotated a quarter about z gives (0,1,0), then the translation adds 1 to x,
    // giving (1,1,0); the reverse order would give (0,2,0).
    ExpectVec(Apply(prod, { 1, 0, 0 }), { 1, 1, 0 });
    Mat4 pre = t;
    // PreMultiply is expected to give the same order as Multiply(t, rz), with the rotation first.
    MTH_PreMultiply(pre, rz);
    ExpectVec(Apply(pre, { 1, 0, 0 }), { 1, 1, 0 });

    // The scale acts before the translation, so it does not scale the offset.
    Mat4 scaled = t;
    MTH_PreScale(scaled, { 2, 3, 4 });
    // Trace: (1,1,1) scaled by (2,3,4) is (2,3,4), then translated by (1,0,0) to (3,3,4).
    ExpectVec(Apply(scaled, { 1, 1, 1 }), { 3, 3, 4 });

    // Transpose moves the translation out of the fourth row.
    Mat4 tt = t;
    MTH_Transpose(tt);
    // In the row-vector layout the x offset sits at m[3][0]; after transposing it is at m[0][3].
    EXPECT_EQ(tt.m[0][3], 1.0f);
    EXPECT_EQ(tt.m[3][0], 0.0f);
}

TEST(MathMatrix, RotationsFollowRowVectorConvention)
{
    struct Case { char axis; Vec3 in, out; };
    // Each quarter turn is counterclockwise seen from the positive axis, with points as row
    // vectors: x sends y to z, y sends z to x, z sends x to y.
    const Case cases[] = {
        { 'x', { 0, 1, 0 }, { 0, 0, 1 } },  { 'x', { 0, 0, 1 }, { 0, -1, 0 } },
        { 'y', { 0, 0, 1 }, { 1, 0, 0 } },  { 'y', { 1, 0, 0 }, { 0, 0, -1 } },
        { 'z', { 1, 0, 0 }, { 0, 1, 0 } },  { 'z', { 0, 1, 0 }, { -1, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        Mat4 m = c.axis == 'x' ? MTH_RotationX(kHalfPi)
               : c.axis == 'y' ? MTH_RotationY(kHalfPi) : MTH_RotationZ(kHalfPi);
        ExpectVec(Apply(m, c.in), c.out);
    }
}

TEST(MathMatrix, TransformIntoSameOrSeparatePoint)
{
    Mat4 m = MTH_RotationZ(kHalfPi);
    MTH_Translate(m, { 0, 0, 5 });
    Vec3 p = { 1, 0, 0 };
    Vec3 q;
    // Writing into a separate output leaves p unchanged for the in-place call that follows.
    MTH_Transform(m, p, &q);
    ExpectVec(q, { 0, 1, 5 });
    MTH_Transform(m, p, &p);  // aliasing must not read half-written components
    ExpectVec(p, { 0, 1, 5 });
}

TEST(MathMatrix, InverseUndoesCompoundAndRefusesSingular)
{
    // A compound of two rotations, a non-uniform scale and a translation, so the inverse must
    // handle every kind of part at once.
    Mat4 m = MTH_RotationX(0.3f);
    MTH_PreMultiply(m, MTH_RotationY(1.1f));
    MTH_PreScale(m, { 2, 0.5f, 3 });
    MTH_Translate(m, { 4, -2, 7 });
    Mat4 inv;
    ASSERT_TRUE(MTH_Inverse(m, &inv));
    // m times its inverse must give the identity within 1e-5 in all sixteen entries.
    Mat4 id = MTH_Multiply(m, inv);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(id.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f);

    Mat4 flat = MTH_MakeIdentity();
    // A zero y scale makes the matrix singular.
    MTH_PreScale(flat, { 1, 0, 1 });
    Mat4 untouched = MTH_MakeIdentity();
    EXPECT_FALSE(MTH_Inverse(flat, &untouched));
    // On failure the output matrix is left as it was, so its 1 on the diagonal survives.
    EXPECT_EQ(untouched.m[1][1], 1.0f);
}

TEST(MathOrientation, BasisRowsAndReplacedUp)
{
    Vec3 up = { 0, 1, 1 };  // not perpendicular, not unit
    // The up vector is taken by reference and rewritten: (0,1,1) loses its component along the
    // forward (0,2,0) direction and is normalised to (0,0,1).
    Mat4 b = MTH_Basis({ 0, 2, 0 }, up);
    ExpectVec(up, { 0, 0, 1 });
    // Rows hold right, forward and up in that order; the forward length of 2 is normalised away.
    ExpectVec({ b.m[0][0], b.m[0][1], b.m[0][2] }, { 1, 0, 0 });
    ExpectVec({ b.m[1][0], b.m[1][1], b.m[1][2] }, { 0, 1, 0 });
    ExpectVec({ b.m[2][0], b.m[2][1], b.m[2][2] }, { 0, 0, 1 });
    EXPECT_EQ(b.m[3][3], 1.0f);

    Vec3 up2 = { 0, 1, 1 };
    Mat4 c = MTH_BasisColumns({ 0, 2, 0 }, up2);
    // The column form is the transpose of the row form, checked entry by entry.
    MTH_Transpose(c);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(c.m[i][j], b.m[i][j]);

    // The mirrored basis has the opposite right vector (and keeps up on the same side).
    Vec3 up3 = { 0, 1, 1 };
    Mat4 mir = MTH_BasisMirror({ 0, 2, 0 }, up3);
    ExpectVec({ mir.m[0][0], mir.m[0][1], mir.m[0][2] }, { -1, 0, 0 });
    ExpectVec(up3, { 0, 0, 1 });
}

TEST(MathOrientation, TurnPairAboutEachAxis)
{
    struct Case { char axis; Vec3 up, forwardOut, upOut; };
    const Case cases[] = {
        { 'x', { 0, 0, 1 }, { 0, 0, 1 }, { 0, -1, 0 } },
        { 'x', { 0, 0.5f, 2 }, { 0, 0, 1 }, { 0, -1, 0 } },  // up is made perpendicular first
        { 'y', { 0, 0, 1 }, { 0, 1, 0 }, { 1, 0, 0 } },
        { 'z', { 0, 0, 1 }, { -1, 0, 0 }, { 0, 0, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        // Forward starts along +y each time. A quarter turn about x lifts it to +z and tips up to
        // -y; about y it leaves forward and swings up to +x; about z it swings forward to -x and
        // leaves up.
        Vec3 f = { 0, 1, 0 }, u = c.up;
        if (c.axis == 'x') MTH_TurnPairX(f, u, kHalfPi);
        if (c.axis == 'y') MTH_TurnPairY(f, u, kHalfPi);
        if (c.axis == 'z') MTH_TurnPairZ(f, u, kHalfPi);
        ExpectVec(f, c.forwardOut);
        ExpectVec(u, c.upOut);
    }
}

TEST(MathOrientation, OrthoAndNormaliseZero)
{
    Vec3 dir = { 3, 0, 0 }, up = { 1, 0, 2 };
    // dir (3,0,0) is normalised to (1,0,0); up (1,0,2) loses its x part, leaving (0,0,2), and is
    // then normalised to (0,0,1).
    ORTHO(dir, up);
    ExpectVec(dir, { 1, 0, 0 });
    ExpectVec(up, { 0, 0, 1 });

    Vec3 zero = { 0, 0, 0 };
    MTH_Normalise(zero);
    // A zero vector stays exactly zero instead of becoming NaN from dividing by its length.
    ExpectVec(zero, { 0, 0, 0 }, 0.0f);
    // 3-4-12 gives 9 + 16 + 144 = 169, whose root is 13.
    EXPECT_FLOAT_EQ(MTH_Length({ 3, 4, 12 }), 13.0f);
}

TEST(MathAngles, HeadingQuadrants)
{
    struct Case { Vec3 v; float want; };
    // Heading is measured from +y turning toward +x, in the range 0 to 2π: the -x direction gives
    // 3π/2 and the (-x, +y) diagonal gives 7π/4.
    const Case cases[] = {
        { { 0, 1, 0 }, 0.0f },
        { { 1, 0, 0 }, kHalfPi },
        { { 0, -1, 0 }, MTH_PI },
        { { -1, 0, 0 }, 3 * kHalfPi },
        { { -0.70710678f, 0.70710678f, 0 }, 7 * MTH_PI / 4 },
        { { 0, 1.0000001f, 0 }, 0.0f },  // rounding past 1 must not give NaN
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_NEAR(MTH_Heading(c.v), c.want, 1e-4f);
    }
}

TEST(MathAngles, TurnTowardTakesShorterWay)
{
    struct Case { float from, to, rate, limit, want; };
    // Limit -1 leaves the step unclamped. Trace of the second case: the short way from 6.2 to 0.1
    // crosses 2π and is 0.1 + 2π - 6.2 ≈ 0.1832; half of it gives 6.2916, which wraps back by 2π
    // to about 0.0084.
    const Case cases[] = {
        { 6.2f, 0.1f, 1.0f, -1.0f, 0.1f },                        // up through 2π, lands wrapped
        { 6.2f, 0.1f, 0.5f, -1.0f, 6.2f + 0.5f * (0.1f + MTH_TWO_PI - 6.2f) - MTH_TWO_PI },
        { 0.1f, 6.2f, 0.25f, -1.0f, 0.1f - 0.25f * (0.1f + MTH_TWO_PI - 6.2f) },  // down through 0
        { 0.0f, 3.0f, 1.0f, 0.5f, 0.5f },                          // clamped step
        { 1.0f, 1.0f - 4 * MTH_TWO_PI, 1.0f, -1.0f, 1.0f },        // target brought into range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        float a = c.from;
        // rate scales the remaining shortest difference and a non-negative limit caps the step; in
        // the fourth case the full difference of 3 is cut to 0.5.
        MTH_TurnToward(a, c.to, c.rate, c.limit);
        EXPECT_NEAR(a, c.want, 1e-4f);
    }
    float wild = 1.0f;
    // Only that the call returns is checked; the value left for a NaN target is not.
    MTH_TurnToward(wild, NAN, 1.0f, -1.0f);  // must return, whatever it leaves
}

TEST(MathEasing, WindowCountdownClampAndCurves)
{
    struct WindowCase { float x, want; };
    // With the window (0, 0.2, 0.8, 1) the result ramps from 0 to 1 over 0–0.2, holds 1 until 0.8,
    // and falls to 0 at 1: 0.1 and 0.9 both give 0.5, and values outside 0–1 give 0.
    const WindowCase windows[] = { { 0.5f, 1.0f }, { 0.1f, 0.5f }, { 0.0f, 0.0f },
                                   { 1.0f, 0.0f }, { 0.9f, 0.5f }, { -3.0f, 0.0f } };
    for (const WindowCase& w : windows)
        EXPECT_NEAR(MTH_Window(w.x, 0, 0.2f, 0.8f, 1), w.want, 1e-5f) << w.x;

    // The countdown takes the frame's step as an argument (the game passes TIM_GameDelta).
    float t = 0.0f;
    // A timer at 0 counts as not running: it stays 0 and reports nothing.
    EXPECT_FALSE(MTH_Countdown(t, 1.0f, 0.5f));
    EXPECT_EQ(t, 0.0f);
    t = 0.001f;
    EXPECT_TRUE(MTH_Countdown(t, 1.0f, 0.5f));  // long frame: finishes once
    EXPECT_EQ(t, 0.0f);
    EXPECT_FALSE(MTH_Countdown(t, 1.0f, 0.5f));
    t = 1.0f;
    EXPECT_FALSE(MTH_Countdown(t, 2.0f, 0.5f));
    // Each call removes step / duration: 1 - 0.5 / 2 = 0.75.
    EXPECT_FLOAT_EQ(t, 0.75f);
    t = 1.0f;
    EXPECT_TRUE(MTH_Countdown(t, 0.0f, 0.0f));  // a zero duration finishes instead of turning NaN
    EXPECT_EQ(t, 0.0f);

    float x = 1.5f;
    // Returns true only when the value had to be clamped; the second call finds 1 already in
    // range.
    EXPECT_TRUE(MTH_Clamp01(x));
    EXPECT_EQ(x, 1.0f);
    EXPECT_FALSE(MTH_Clamp01(x));

    EXPECT_NEAR(MTH_EaseInOut(0.5f), 0.5f, kEps);
    EXPECT_NEAR(MTH_EaseIn(1.0f), 1.0f, kEps);
    EXPECT_NEAR(MTH_EaseOut(1.0f), 1.0f, kEps);
    // EaseIn follows 1 - cos(x·π/2), so at 0.5 it is 1 - cos(π/4) ≈ 0.293.
    EXPECT_NEAR(MTH_EaseIn(0.5f), 1.0f - std::cos(MTH_PI / 4), kEps);
}

// The projection calls read shared transform and viewport state, so each test installs a known
// world, view and projection first.
class MathProjection : public testing::Test {
protected:
    void SetUp() override
    {
        // World: a 0.4 radian turn about z followed by a move to (1,2,0.5). The camera at (8,-6,5)
        // looks at the origin with z up.
        Mat4 world = MTH_RotationZ(0.4f);
        MTH_Translate(world, { 1, 2, 0.5f });
        Mat4 view = MTH_LookAtLH({ 8, -6, 5 }, { 0, 0, 0 }, { 0, 0, 1 });
        Mat4 proj = MTH_PerspectiveFovLH(CAM_Fov, 800.0f / 600.0f, CAM_Near, CAM_Far);
        MTH_SetTransforms(&world, &view, &proj);
    }
    // Restores identity transforms and an 800 by 600 viewport so later tests do not inherit this
    // fixture's camera.
    void TearDown() override
    {
        Mat4 id = MTH_MakeIdentity();
        MTH_SetTransforms(&id, &id, &id);
        MTH_SetViewport(0, 0, 800, 600, 0, 1);
    }
};

TEST_F(MathProjection, WorldToScreenAndBackRoundTrip)
{
    // A viewport offset of (10,20) checks that the round trip removes the viewport origin as well
    // as its scale.
    MTH_SetViewport(10, 20, 800, 600, 0.0f, 1.0f);
    const Vec3 points[] = { { 0, 0, 0 }, { 1, -1, 2 }, { -3, 2, 0.25f }, { 0.5f, 0.5f, -1 } };
    for (const Vec3& p : points) {
        Vec3 s = MTH_WorldToScreen(p);
        // Every sample point lies between the near and far planes, so its depth stays strictly
        // inside 0–1.
        EXPECT_GT(s.z, 0.0f);
        EXPECT_LT(s.z, 1.0f);
        // The looser 2e-3 tolerance covers rounding through the projection and its inverse.
        ExpectVec(MTH_ScreenToWorld(s), p, 2e-3f);
    }
}

TEST_F(MathProjection, LookAtTargetProjectsToViewportCentre)
{
    // The look-at target is the world origin; undo the world transform to land on it.
    Mat4 id = MTH_MakeIdentity();
    // The null view and projection are expected to keep the ones the fixture set, so only the
    // world becomes identity.
    MTH_SetTransforms(&id, nullptr, nullptr);
    MTH_SetViewport(100, 50, 400, 300, 0.0f, 1.0f);
    Vec3 s = MTH_WorldToScreen({ 0, 0, 0 });
    // The target lands at the viewport centre: 100 + 400/2 = 300 across and 50 + 300/2 = 200 down.
    EXPECT_NEAR(s.x, 300.0f, 1e-3f);
    EXPECT_NEAR(s.y, 200.0f, 1e-3f);
    // Something higher up (z-up world) is higher on screen: smaller y.
    EXPECT_LT(MTH_WorldToScreen({ 0, 0, 1 }).y, s.y);
}

TEST_F(MathProjection, ScreenFractionsAndDegenerateTransforms)
{
    // CFG_Width and CFG_Height come from the settings module.
    MTH_SetViewport(0, 0, CFG_Width, CFG_Height, 0.0f, 1.0f);
    // Fractions of a world point, taken back at the origin's depth, give the point back when it
    // lies at that depth (the origin itself).
    Vec3 f = MTH_WorldToScreenFrac({ 0, 0, 0 });
    EXPECT_EQ(f.z, 0.0f);
    ExpectVec(MTH_ScreenFracToWorld(f.x, f.y), { 0, 0, 0 }, 2e-3f);

    Mat4 flat = MTH_MakeIdentity();
    // Squashing z to zero makes the world matrix singular; the inverse mapping must still return
    // finite numbers.
    MTH_PreScale(flat, { 1, 1, 0 });
    MTH_SetTransforms(&flat, nullptr, nullptr);
    Vec3 w = MTH_ScreenToWorld({ 400, 300, 0.5f });
    EXPECT_TRUE(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z));
}

TEST(MathRandom, GeneratorSequenceFromStateOne)
{
    // The expected values pin the exact sequence, so any change to the generator shows up here.
    MTH_SeedRand(1);
    EXPECT_EQ(MTH_Rand(), 41);
    EXPECT_EQ(MTH_Rand(), 18467);
    EXPECT_EQ(MTH_Rand(), 6334);
    MTH_SeedRand(1);
    EXPECT_EQ(MTH_Rand(), 41);  // same start, same numbers
}

TEST(MathRandom, RandIntRangesBySignOfB)
{
    struct Case { int a, b, lo, hi; };
    // A positive b gives a to a+b-1, a negative b gives a-|b|+1 to a, and |b| = 1 gives a alone;
    // 2000 draws are expected to hit every value in the range.
    const Case cases[] = { { 0, 6, 0, 5 }, { 10, -3, 8, 10 }, { 5, 1, 5, 5 }, { -4, -1, -4, -4 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "," << c.b);
        MTH_SeedRand(12345);
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            int v = MTH_RandInt(c.a, c.b);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            seen.insert(v);
        }
        EXPECT_EQ((int)seen.size(), c.hi - c.lo + 1);
    }
    // b = 0 gives a and draws nothing, so later numbers are not shifted.
    MTH_SeedRand(1);
    EXPECT_EQ(MTH_RandInt(7, 0), 7);
    EXPECT_EQ(MTH_Rand(), 41);
    // Extreme b must not overflow taking |b|.
    MTH_SeedRand(99);
    for (int i = 0; i < 100; ++i)
        EXPECT_LE(MTH_RandInt(0, INT32_MIN), 0);
}

TEST(MathRandom, RandFloatAndChanceBounds)
{
    MTH_SeedRand(777);
    for (int i = 0; i < 2000; ++i) {
        // The second argument scales the fraction rather than bounding the result, so -1 plus a
        // fraction of 1 is expected to stay in [-1, 0).
        float f = MTH_RandFloat(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LT(f, 0.0f);
        // Chance takes a percentage; the test expects 0 to fail and 100 to pass on every draw.
        ASSERT_FALSE(MTH_Chance(0.0f));
        ASSERT_TRUE(MTH_Chance(100.0f));
    }
    // First fraction from state 1 is 41 / 32767.
    MTH_SeedRand(1);
    // Trace: 2 + (41 / 32767) · 32767 = 43.
    EXPECT_FLOAT_EQ(MTH_RandFloat(2.0f, 32767.0f), 2.0f + 41.0f);
}

TEST(MathMisc, SwapsAndSharedIdentity)
{
    int a = 1, b = 2;
    MTH_SwapInt(a, b);
    // Checks both swapped values at once: a = 2 and b = 1 give 21.
    EXPECT_EQ(a * 10 + b, 21);
    float x = 1.5f, y = -2.0f;
    MTH_SwapFloat(x, y);
    EXPECT_EQ(x, -2.0f);
    EXPECT_EQ(y, 1.5f);
    // Fills the shared MTH_Identity matrix, which must then hold 1 on the diagonal and 0
    // elsewhere.
    MTH_InitIdentity();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(MTH_Identity.m[i][j], i == j ? 1.0f : 0.0f);
}
