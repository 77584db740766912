// Fonts: loading definitions, the text state, layout (wrap, alignment, markup, limits) and what
// reaches the device, on a made-up font whose numbers are easy to follow.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "render/draw.h"
#include "render_fixture.h"
#include "test_support.h"
#include "ui/font.h"
#include "ui/lang.h"

namespace {

// A 100 × 100 texture: every glyph a 10 × 20 cell advancing 10 (0.1 of the texture width), its
// pen point 10 down the cell; '?' sits at u 50 so a fallback is visible. The space comes first,
// so it advances by half the mean advance: 0.05.
std::string TestDefinition()
{
    std::string d = "32,0,0,0,0,10,0,0,0\n";
    auto add = [&](int code, int u) { d += std::to_string(code) + ",10,20,0,10,10,0," + std::to_string(u) + ",0\n"; };
    for (int c = 'a'; c <= 'z'; ++c) add(c, 0);
    for (int c = 'A'; c <= 'Z'; ++c) add(c, 0);
    add('-', 0);
    add('?', 50);
    d += "0,0,0,0,0,0,0,0,-1\n";
    return d;
}

struct Quad {
    float l, t, r, b;   // fractions of the screen
    float u, v;
    uint32_t colour;
};

class FontTest : public RenderTest {
protected:
    void SetUp() override
    {
        StartRender("font");
        LANG_Free();
        FONT_FreeAll();
        const std::string def = TestDefinition();
        ASSERT_TRUE(FONT_LoadSlot(0, 0, 100, 100, def.data(), (int)def.size(), 1.0f, 0.0f, 0.2f));
        ASSERT_TRUE(FONT_LoadSlot(2, 0, 100, 100, def.data(), (int)def.size(), 0.5f, 0.0f, 0.2f));
        FONT_Reset();
        FONT_SetBox(0.0f, 0.0f, 1.0f, 1.0f);
        rec_->ClearLog();
    }
    void TearDown() override
    {
        FONT_FreeAll();
        StopRender();
    }
    std::vector<Quad> Drawn()
    {
        std::vector<Quad> out;
        for (const gfx::DrawRecord& d : rec_->Draws()) {
            if (d.kind != gfx::DRAW_USERMEMORY || d.vertices.size() < 4 * sizeof(PRCT_Vect)) continue;
            PRCT_Vect v[4];
            std::memcpy(v, d.vertices.data(), sizeof v);
            const float W = (float)CFG_Width, H = (float)CFG_Height;
            out.push_back({v[0].x / W, v[0].y / H, v[3].x / W, v[3].y / H, v[0].u, v[0].v, v[0].colour});
        }
        rec_->ClearLog();
        return out;
    }
};

TEST_F(FontTest, EmptyTextDrawsNothingAndPlacesTheLastLine)
{
    struct Case {
        char align;
        float lastLineX;
    } cases[] = {{'l', 0.2f}, {'L', 0.2f}, {'c', 0.4f}, {'C', 0.4f}, {'r', -1.0f}};
    for (const Case& c : cases) {
        FONT_LastLineX = -1.0f;
        FONT_SetBox(0.2f, 0.1f, 0.6f, 0.5f);
        FONT_DrawText("", 1.0f, 1.0f, 1.0f, c.align);
        EXPECT_TRUE(Drawn().empty());
        EXPECT_FLOAT_EQ(FONT_LastLineX, c.lastLineX) << c.align;
    }
}

TEST_F(FontTest, LineBreaksAndCarriageReturns)
{
    FONT_DrawText("ab~~cd\ne\rf", 1.0f, 1.0f, 1.0f, 'l');
    const std::vector<Quad> q = Drawn();
    ASSERT_EQ(q.size(), 6u);
    // Three lines 0.2 apart (line height 0.2 × y scale 1), each starting at the box left.
    const float tops[] = {-0.1f, -0.1f, 0.1f, 0.1f, 0.3f, 0.3f};
    const float lefts[] = {0.0f, 0.1f, 0.0f, 0.1f, 0.0f, 0.1f};
    for (size_t i = 0; i < q.size(); ++i) {
        EXPECT_NEAR(q[i].t, tops[i], 1e-3) << i;
        EXPECT_NEAR(q[i].l, lefts[i], 1e-3) << i;
    }
}

TEST_F(FontTest, JustifyWidensOverflowLinesOnlyAndLeavesTheLastLineLeft)
{
    FONT_SetBox(0.0f, 0.0f, 0.5f, 1.0f);
    FONT_DrawText("aa bb cc dd e", 1.0f, 1.0f, 1.0f, 'j');
    const std::vector<Quad> q = Drawn();
    ASSERT_EQ(q.size(), 9u);
    // "aa bb" is 0.45 wide in a 0.5 box: its one space widens by 0.05.
    EXPECT_NEAR(q[2].l, 0.3f, 1e-3);
    EXPECT_NEAR(q[6].l, 0.3f, 1e-3);   // "cc dd" likewise
    EXPECT_NEAR(q[8].l, 0.0f, 1e-3);   // "e": the last line, left-aligned
    EXPECT_NEAR(FONT_LastLineX, 0.0f, 1e-6);
}

TEST_F(FontTest, AlignmentsPlaceLinesInTheBox)
{
    struct Case {
        char align;
        float left, top;
    } cases[] = {
        {'l', 0.2f, 0.0f}, {'c', 0.3f, 0.0f}, {'r', 0.4f, 0.0f},
        {'C', 0.3f, 0.3f}, {'L', 0.2f, 0.3f},   // one line: the pen on the box's middle
    };
    for (const Case& c : cases) {
        FONT_SetBox(0.2f, 0.1f, 0.6f, 0.7f);
        FONT_DrawText("ab", 1.0f, 1.0f, 1.0f, c.align);
        const std::vector<Quad> q = Drawn();
        ASSERT_EQ(q.size(), 2u);
        EXPECT_NEAR(q[0].l, c.left, 1e-3) << c.align;
        EXPECT_NEAR(q[0].t, c.top, 1e-3) << c.align;
    }
}

TEST_F(FontTest, CharacterLimitCountsSpacesButNotMarkup)
{
    struct Case {
        const char* text;
        int limit;
        size_t glyphs;
    } cases[] = {{"ab cd", 4, 3}, {"ab cd", 0, 0}, {"ab cd", -1, 4}, {"a~C900b~~c", 2, 2}, {"ab cd", 99, 4}};
    for (const Case& c : cases) {
        FONT_SetCharLimit(c.limit);
        FONT_DrawText(c.text, 1.0f, 1.0f, 1.0f, 'l');
        EXPECT_EQ(Drawn().size(), c.glyphs) << c.text << " limit " << c.limit;
    }
}

TEST_F(FontTest, EveryDrawResetsTheStateButTheBox)
{
    FONT_Select(2);
    FONT_SetColour(1.0f, 0.0f, 0.0f);
    FONT_SetCharLimit(1);
    FONT_SetBox(0.1f, 0.1f, 0.9f, 0.9f);
    FONT_DrawText("ab", 1.0f, 1.0f, 1.0f, 'l');
    EXPECT_EQ(Drawn().size(), 1u);
    EXPECT_EQ(FONT_Current(), 0);
    FONT_DrawText("ab", 0.5f, 1.0f, 1.0f, 'l');
    const std::vector<Quad> q = Drawn();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].colour, DRW_PackColour(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_NEAR(q[0].l, 0.1f, 1e-3);   // the box stayed
}

TEST_F(FontTest, BoxesWithMinusOneHundred)
{
    float l, t, w, h;
    FONT_SetBox(-100.0f, 0.3f, 0.4f, 0.5f);
    FONT_GetBox(&l, &t, &w, &h);
    EXPECT_EQ((std::vector<float>{l, t, w, h}), (std::vector<float>{0, 0, 1, 1}));
    FONT_SetBox(0.5f, 0.2f, -100.0f, 0.0f);
    FONT_GetBox(&l, &t, &w, &h);
    EXPECT_EQ((std::vector<float>{l, t, w, h}), (std::vector<float>{0, 0.2f, 1, 1}));
}

TEST_F(FontTest, MarkupColourSizeAndHidden)
{
    FONT_DrawText("a~S150b~C900c~H1d~H0e", 1.0f, 0.5f, 0.5f, 'l');
    const std::vector<Quad> q = Drawn();
    ASSERT_EQ(q.size(), 4u);                     // d is hidden
    EXPECT_NEAR(q[0].r - q[0].l, 0.05f, 1e-3);   // size 0.5
    EXPECT_NEAR(q[1].r - q[1].l, 0.15f, 1e-3);   // ~S150: 1.5 × the font scale, whatever the call's size
    EXPECT_NEAR(q[1].b - q[1].t, 0.30f, 1e-3);   // the x:y ratio kept
    EXPECT_EQ(q[2].colour, DRW_PackColour(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(q[3].l, 0.05f + 0.15f * 3, 1e-3);  // the hidden d still advanced the pen
}

TEST_F(FontTest, AWordWiderThanTheBoxBreaksAtTheBoxEdge)
{
    FONT_SetBox(0.0f, 0.0f, 0.25f, 1.0f);
    FONT_DrawText("abcdefg hi", 1.0f, 1.0f, 1.0f, 'l');
    const std::vector<Quad> q = Drawn();
    ASSERT_EQ(q.size(), 9u);   // nothing lost
    const float lefts[] = {0, 0.1f, 0, 0.1f, 0, 0.1f, 0, 0, 0.1f};
    const float tops[] = {-0.1f, -0.1f, 0.1f, 0.1f, 0.3f, 0.3f, 0.5f, 0.7f, 0.7f};
    for (size_t i = 0; i < q.size(); ++i) {
        EXPECT_NEAR(q[i].l, lefts[i], 1e-3) << i;
        EXPECT_NEAR(q[i].t, tops[i], 1e-3) << i;
    }
    // A box too narrow for even one glyph still draws every glyph, one a line.
    FONT_SetBox(0.0f, 0.0f, 0.0f, 1.0f);
    FONT_DrawText("abc", 1.0f, 1.0f, 1.0f, 'l');
    EXPECT_EQ(Drawn().size(), 3u);
}

TEST_F(FontTest, MeasureGivesWidthHeightLinesAndCarets)
{
    float width = 0, height = 0;
    int lines = 0;
    float carets[8];
    FONT_MeasureText("ab c", 1.0f, 1.0f, &width, &height, carets, &lines, 8);
    EXPECT_NEAR(width, 0.35f, 1e-4);
    EXPECT_NEAR(height, 0.2f, 1e-4);
    EXPECT_EQ(lines, 1);
    const float expected[] = {0.0f, 0.1f, 0.2f, 0.25f, 0.35f, -1.0f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(carets[i], expected[i], 1e-4) << i;

    FONT_MeasureText("abcdefgh", 1.0f, 1.0f, nullptr, nullptr, carets, &lines, 4);   // capacity respected
    EXPECT_EQ(carets[3], -1.0f);
    FONT_MeasureText("", 1.0f, 1.0f, &width, &height, carets, &lines, 8);
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(carets[0], 0.0f);
    EXPECT_EQ(carets[1], -1.0f);
}

TEST_F(FontTest, MissingCharactersDrawAsQuestionMarks)
{
    FONT_DrawText(u"a\u044F", 1.0f, 1.0f, 1.0f, 'l');
    const std::vector<Quad> q = Drawn();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_NEAR(q[1].u, 0.5f, 1e-4);
}

TEST_F(FontTest, SmallTextUsesTheSmallerTextures)
{
    const int t256 = TEX_Find("TEX_FX_GLARE"), t128 = TEX_Find("TEX_FX_LENS");
    FONT_AttachVariants(0, t256, t128);
    struct Case {
        float size;
        int texture;
    } cases[] = {{0.01f, t128}, {0.2f, t256}, {1.0f, TEX_SLOT_WHITE}};
    // 'A' is 0.1 of the texture: on screen it is CFG_Width (800) × size × 0.1 × 1.25 pixels, and
    // 12.8 and 25.6 pixels wide in the 128 and 256 copies.
    const int savedWidth = CFG_Width;
    CFG_Width = 800;
    for (const Case& c : cases) {
        FONT_DrawText("A", 1.0f, c.size, c.size, 'l');
        EXPECT_EQ(DRW_GetTexture(0), c.texture) << c.size;
    }
    CFG_Width = savedWidth;
}

// Damaged definitions lose the bad records with a log line, never more.
TEST_F(FontTest, BadDefinitionsKeepTheGoodRecords)
{
    struct Case {
        const char* definition;
        int glyphs;   // -1: the slot stays empty
    } cases[] = {
        {"32,0,0,0,0,10,0,0,0\n65,10,20,0,10,10,0,0,0\n0,0,0,0,0,0,0,0,-1", 2},        // no '?'
        {"63,10,20,0,10,10,0,0,0\n70000,10,20,0,10,10,0,0,0\n-5,1,1,0,0,1,0,0,0\n", 1},  // codes out of range
        {"63,10,20,0,10,10,0,0,0\n65,-10,20,0,10,10,0,0,0\n66,10,-20,0,10,10,0,0,0\n", 1},  // negative sizes
        {"63,10,20,0,10,10,0,95,0\n65,10,20,0,10,10,0,0,90\n", -1},  // cells outside the texture
        {"63,10,20,0,10", -1},   // a cut record
        {"garbage words, and more", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        FONT_FreeAll();
        const bool ok = FONT_LoadSlot(0, 0, 100, 100, c.definition, (int)std::strlen(c.definition), 1, 0, 1);
        EXPECT_EQ(ok, c.glyphs > 0) << c.definition;
        EXPECT_EQ(FONT_GlyphCount(0), c.glyphs > 0 ? c.glyphs : 0) << c.definition;
        if (ok) {
            FONT_Select(0);
            EXPECT_NE(FONT_GetGlyph(0x44F), nullptr);
            FONT_DrawText("A?z", 1.0f, 1.0f, 1.0f, 'l');
        }
    }
    FONT_FreeAll();
    rec_->ClearLog();
    FONT_DrawText("nothing loaded", 1.0f, 1.0f, 1.0f, 'l');   // draws nothing
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(FontTest, EffectsAndRotationTurnGlyphsAboutTheirCentres)
{
    const float W = (float)CFG_Width, H = (float)CFG_Height;
    auto diagonal = [&](const Quad& q) { return std::hypot((q.r - q.l) * W, (q.b - q.t) * H); };
    auto centre = [&](const Quad& q) { return std::make_pair((q.l + q.r) * 0.5f, (q.t + q.b) * 0.5f); };
    FONT_DrawText("a", 1.0f, 1.0f, 1.0f, 'l');
    const Quad plain = Drawn().at(0);

    // Pulse at t = 1/6: the first glyph is at the top of its swell (h = 0.5): 1.5 times as large,
    // turned by -0.25, its grey lifted half way to white.
    FONT_SetEffect(FONT_EFFECT_PULSE, 1.0f / 6.0f);
    FONT_DrawText("a", 1.0f, 1.0f, 1.0f, 'l');
    const Quad pulse = Drawn().at(0);
    EXPECT_NEAR(diagonal(pulse), 1.5f * diagonal(plain), 0.05f);
    EXPECT_EQ(pulse.colour, DRW_PackColour(0.75f, 0.75f, 0.75f, 1.0f));

    FONT_SetRotation(1.5707964f, -1.0f, -1.0f);   // a quarter turn about the glyph's own centre
    FONT_DrawText("a", 1.0f, 1.0f, 1.0f, 'l');
    const Quad turned = Drawn().at(0);
    EXPECT_NEAR(diagonal(turned), diagonal(plain), 0.01f);
    EXPECT_NEAR(centre(turned).first, centre(plain).first, 1e-4);
    EXPECT_NEAR(centre(turned).second, centre(plain).second, 1e-4);

    for (int effect : {FONT_EFFECT_BOUNCE, FONT_EFFECT_WOBBLE}) {   // the game clock stands in for time < 0
        FONT_SetEffect(effect, -1.0f);
        FONT_DrawText("abc", 1.0f, 1.0f, 1.0f, 'l');
        const std::vector<Quad> q = Drawn();
        ASSERT_EQ(q.size(), 3u);
        for (const Quad& g : q) EXPECT_TRUE(std::isfinite(g.l) && std::isfinite(g.b)) << effect;
    }
    FONT_DrawText("a", 1.0f, 1.0f, 1.0f, 'l');   // and every effect ends with the draw
    EXPECT_NEAR(Drawn().at(0).l, plain.l, 1e-6);
}

// The baked fonts (build/content, made by tools/fontbake) hold a glyph for every character the
// player may type and every character of the shipped language file, and '?' for the rest.
TEST_F(FontTest, BakedFontsCoverTheTypableCharactersAndTheLanguageFile)
{
    namespace fs = std::filesystem;
    fs::path content, source;
    const fs::path here = fs::current_path();
    for (const fs::path& p : {here / "content", here.parent_path() / "content", here / "build" / "content"})
        if (fs::exists(p / "TXT_FONT_GAME")) content = p;
    for (const fs::path& p : {fs::path(__FILE__).parent_path().parent_path(), here, here.parent_path(),
                              here.parent_path().parent_path()})
        if (fs::exists(p / "content" / "TXT_LANGUAGE") && fs::exists(p / "src" / "ui" / "font.h")) source = p;
    if (content.empty() || source.empty()) GTEST_SKIP() << "no baked fonts or source tree beside the tests";

    // Every character of the language file (UTF-8 after the byte-order mark).
    const std::string lang = TEST_ReadText((source / "content" / "TXT_LANGUAGE").string());
    std::vector<char16_t> wanted;
    for (size_t i = 3; i < lang.size();) {
        const uint8_t b = (uint8_t)lang[i];
        const int more = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        uint32_t v = more == 0 ? b : b & (0x3F >> more);
        for (int k = 1; k <= more && i + k < lang.size(); ++k) v = v << 6 | ((uint8_t)lang[i + k] & 0x3F);
        i += 1 + more;
        if (v >= 32 && v <= 0xFFFF) wanted.push_back((char16_t)v);
    }
    for (uint32_t c = 1; c <= 0xFFFF; ++c)
        if (LANG_IsAllowedChar((char16_t)c, true)) wanted.push_back((char16_t)c);

    for (const char* name : {"TXT_FONT_GAME", "TXT_FONT_ARIAL"}) {
        const std::string def = TEST_ReadText((content / name).string());
        ASSERT_TRUE(FONT_LoadSlot(0, 0, 2048, 1536, def.data(), (int)def.size(), 1, 0, 0.05f)) << name;
        FONT_Select(0);
        const FontGlyph* question = FONT_GetGlyph('?');
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->code, '?') << name;
        for (char16_t c : wanted)
            EXPECT_TRUE(c == u'?' || c == u' ' || FONT_GetGlyph(c) != question) << name << " lacks U+" << std::hex << (int)c;
    }
}

TEST_F(FontTest, SelectFallsBackToTheFirstLoadedSlot)
{
    FONT_Select(2);
    EXPECT_EQ(FONT_Current(), 2);
    FONT_Select(4);   // empty
    EXPECT_EQ(FONT_Current(), 0);
}

} // namespace
