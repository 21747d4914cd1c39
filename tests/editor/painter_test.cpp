/*
 * Paints whole editor frames into a surface that records drawing calls instead of making pixels,
 * then finds calls by text, place, colour or opacity and compares them with literal values. A
 * Frame bundles everything one paint needs; a test changes its view, engine values or look and
 * calls paint(), which empties the record and draws again. The surface returned is the Frame's
 * own, so results must be read before the next paint. Positions are in the unscaled 940 by 672
 * frame and colours are 0xRRGGBB. A few tests call drawButton, hintText or statusLineText
 * directly.
 */
#include "editor/painter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "editor/layout.h"
#include "editor/palette.h"
#include "engine/patterns.h"
#include "tests/comma_locale.h"
#include "tests/editor/recording_surface.h"
#include "tests/editor/view_fixtures.h"

namespace morvwin {
namespace {

using testing::Call;
using testing::RecordingSurface;

struct Frame {
    tl::ViewSnapshot view = testing::currentView(testing::settingsWith(4));
    EngineValues values;
    PaneLook look;
    WaveCache cache;
    RecordingSurface surface;

    // The layout with a sink is the starting point, on a view of four bars; tests of the other
    // layout turn hasSink off before painting.
    Frame() { look.hasSink = true; }
    // The old calls are dropped first, so counts cover one frame only. The wave cache is kept, so
    // later paints of the same Frame run with a cache that has been used.
    RecordingSurface& paint() {
        surface.calls.clear();
        paintEditor(surface, cache, view, values, look);
        return surface;
    }
};

// Compares all four numbers as recorded. The null check reports a text that was not drawn, but
// leaves only this helper and not the calling test.
void expectBox(const Call* call, double x, double y, double w, double h) {
    ASSERT_NE(call, nullptr);
    EXPECT_DOUBLE_EQ(call->x, x);
    EXPECT_DOUBLE_EQ(call->y, y);
    EXPECT_DOUBLE_EQ(call->w, w);
    EXPECT_DOUBLE_EQ(call->h, h);
}

// The fill colour of the first filled, opaque rounded rectangle exactly on the control.
std::uint32_t fillOf(const RecordingSurface& s, ControlId id, bool hasSink) {
    // Hover washes and tints can lie on the same rectangle, but their opacity is below 1, so they
    // are passed over. When nothing matches, the test fails and 0 is returned.
    const Rect r = controlRect(id, hasSink);
    for (const Call* c : s.rects(r.x, r.y, r.w, r.h))
        if (!c->outline && c->opacity == 1) return c->rgb;
    ADD_FAILURE() << "no fill for control " << id;
    return 0;
}

TEST(PainterTopBar, WithASinkShowsTempoSyncAndModeButtons) {
    struct Case {
        std::uint8_t sync;
        double hostTempo, hostPlay;
        const char* syncText;
        std::uint32_t syncFill, syncColour;
        const char* modeText;
        std::uint32_t modeFill, modeColour;
    };
    // "Sync on" needs both the setting and a host tempo above zero; with 0 or -1 the button shows
    // the waiting text, and with the setting off a host tempo of 99 changes nothing. Host play
    // counts from above 0.5: exactly 0.5 still reads "MIDI gate", 0.51 reads "Host play".
    const Case cases[] = {
        {0, 0.0, 0.0, "Manual", 0x1D2024, 0xADB1B4, "MIDI gate", 0x1D2024, 0xADB1B4},
        {1, 128.0, 0.0, "Sync on", 0x2A3523, 0xD1F879, "MIDI gate", 0x1D2024, 0xADB1B4},
        {1, 0.0, 1.0, "Sync\u2026", 0x2A3523, 0xD1F879, "Host play", 0x342E47, 0xC1B1FE},
        {0, 99.0, 0.51, "Manual", 0x1D2024, 0xADB1B4, "Host play", 0x342E47, 0xC1B1FE},
        {1, -1.0, 0.5, "Sync\u2026", 0x2A3523, 0xD1F879, "MIDI gate", 0x1D2024, 0xADB1B4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.syncText) + " / " + c.modeText);
        Frame f;
        f.view.settings.syncToHost = c.sync;
        f.values.hostTempo = c.hostTempo;
        f.values.hostPlay = c.hostPlay;
        const RecordingSurface& s = f.paint();
        // The box shows the tempo from the settings, not the host's: it reads 122.00 even in the
        // case where sync is on and the host reports 128.
        const Call* tempo = s.text("122.00  BPM");
        expectBox(tempo, 421, 16, 112, 36);
        EXPECT_EQ(tempo->size, 13);
        EXPECT_EQ(tempo->align, Align::centre);
        const Call* sync = s.text(c.syncText);
        expectBox(sync, 538, 16, 84, 36);
        EXPECT_EQ(sync->rgb, c.syncColour);
        EXPECT_EQ(fillOf(s, control::sync, true), c.syncFill);
        const Call* mode = s.text(c.modeText);
        expectBox(mode, 648, 16, 123, 36);
        EXPECT_EQ(mode->rgb, c.modeColour);
        EXPECT_EQ(fillOf(s, control::mode, true), c.modeFill);
        const auto glyphs =
            s.where([](const Call& g) { return g.kind == Call::Kind::glyph && g.glyph == 5; });
        // The glyph starts at the left edge of the label's box, 648, and is centred on the button:
        // 16 + 36 / 2 = 34. It takes the label's colour.
        ASSERT_EQ(glyphs.size(), 1u);
        EXPECT_DOUBLE_EQ(glyphs[0]->x, 648);
        EXPECT_DOUBLE_EQ(glyphs[0]->y, 34);
        EXPECT_EQ(glyphs[0]->rgb, c.modeColour);
        expectBox(s.text("INSTRUMENT  /  104"), 273, 17, 134, 36);
        EXPECT_TRUE(s.texts("STANDALONE").empty());
        EXPECT_TRUE(s.texts("TEMPO").empty());
    }
}

TEST(PainterTopBar, WithoutASinkShowsTheWideTempoBoxOnly) {
    // The wide tempo box answers the mouse by changing its own fill. No wash is laid over it, so
    // exactly one rectangle is expected there with and without hover.
    for (const ControlId hover : {control::none, control::tempo}) {
        Frame f;
        f.look.hasSink = false;
        f.look.hover = hover;
        f.view.settings.tempo = 97.5;
        const RecordingSurface& s = f.paint();
        const Call* label = s.text("TEMPO");
        expectBox(label, 506, 16, 70, 36);
        EXPECT_EQ(label->align, Align::farEdge);
        EXPECT_EQ(label->size, 10);
        const Call* tempo = s.text("97.50  BPM");
        expectBox(tempo, 594, 16, 153, 36);
        EXPECT_EQ(tempo->size, 14);
        const auto box = s.rects(594, 16, 177, 36);
        ASSERT_EQ(box.size(), 1u) << "no wash over the wide tempo box";
        EXPECT_EQ(box[0]->rgb, hover == control::tempo ? 0x303338u : 0x1D2024u);
        // A recorded line keeps its start in x and y and its end in w and h. The two strokes run
        // from (743, 32) to (747, 36) and on to (751, 32), so the filter expects y to be 36 for
        // the stroke that starts at 747 and 32 for the other.
        const auto chevron = s.where([](const Call& c) {
            return c.kind == Call::Kind::line && c.rgb == 0xADB1B4 && c.width == 1.5 &&
                   c.y == 32 + (c.x == 747 ? 4 : 0);
        });
        ASSERT_EQ(chevron.size(), 2u);
        EXPECT_DOUBLE_EQ(chevron[0]->x, 743);
        EXPECT_DOUBLE_EQ(chevron[0]->w, 747);
        EXPECT_DOUBLE_EQ(chevron[0]->h, 36);
        EXPECT_DOUBLE_EQ(chevron[1]->w, 751);
        EXPECT_DOUBLE_EQ(chevron[1]->h, 32);
        expectBox(s.text("STANDALONE"), 273, 17, 134, 36);
        // None of the texts of the layout with a sink may be left over, whichever state they would
        // show.
        for (const char* gone :
             {"Manual", "Sync on", "Sync\u2026", "MIDI gate", "Host play", "INSTRUMENT  /  104"})
            EXPECT_TRUE(s.texts(gone).empty()) << gone;
        EXPECT_TRUE(
            s.where([](const Call& c) { return c.kind == Call::Kind::glyph && c.glyph == 5; }).empty());
    }
}

TEST(PainterTopBar, PreviewButtonShowsPlayOrStop) {
    for (const bool preview : {false, true}) {
        Frame f;
        f.values.preview = preview;
        const RecordingSurface& s = f.paint();
        const Call* label = s.text(preview ? "Stop" : "Preview");
        expectBox(label, 804, 14, 114, 40);
        EXPECT_EQ(label->rgb, preview ? 0x131518u : 0xF1F1EAu);
        // While previewing, the colours turn round: dark text on a bright fill instead of light
        // text on a dark one.
        EXPECT_EQ(fillOf(s, control::preview, true), preview ? 0xD1F879u : 0x2C3035u);
        const auto glyph =
            s.where([](const Call& c) { return c.kind == Call::Kind::glyph && c.x == 804 && c.y == 34; });
        // One glyph is drawn at the button's left edge and middle height, 14 + 40 / 2 = 34, in
        // both states. Only its number changes, from 6 to -1.
        ASSERT_EQ(glyph.size(), 1u);
        EXPECT_EQ(glyph[0]->glyph, preview ? -1 : 6);
    }
}

TEST(PainterTopBar, PreviewWithoutAudioSaysSo) {
    // Both engine states must give the same button, because previewUnavailable goes before
    // preview.
    for (const bool preview : {false, true}) {
        Frame f;
        f.values.preview = preview;  // whatever the engine says, nothing can play
        f.look.previewUnavailable = true;
        const RecordingSurface& s = f.paint();
        const Call* label = s.text("No audio");
        expectBox(label, 804, 14, 114, 40);
        EXPECT_EQ(label->rgb, 0x8D949Bu);
        EXPECT_EQ(fillOf(s, control::preview, true), 0x1D2024u);
        EXPECT_TRUE(s.texts("Stop").empty());
        EXPECT_TRUE(s.texts("Preview").empty());
    }
}

TEST(PainterStatus, PreviewWithoutAudioExplainsWhyOverTheButton) {
    // The explanation replaces the hint of the preview button and nothing else: a status message
    // still goes before it, and another control keeps its own hint.
    const struct {
        ControlId hover;
        const char* message;
        std::string_view shown;
    } cases[] = {
        {control::preview, "", previewUnavailableText},
        {control::preview, "Saved", "Saved"},
        {control::vortel, "", "Shuffle unlocked sections and create new grain patterns."},
    };
    for (const auto& c : cases) {
        Frame f;
        f.look.previewUnavailable = true;
        f.look.hover = c.hover;
        f.look.status = c.message;
        EXPECT_EQ(statusLineText(f.view, f.look), c.shown);
    }
}

// Tick counts are per bar and include both ends. Sixteen steps make 17 ticks, and with a major one
// at every fourth step that is 16 / 4 + 1 = 5; eight steps make 9 ticks, with 8 / 2 + 1 = 5 major
// ones. Sixteen bars leave no room for ticks.
struct BarCase {
    int bars;
    int ticks;
    int majorTicks;
};

TEST(PainterBars, GeometryLabelsTicksAndChipsFollowTheBarCount) {
    const BarCase cases[] = {{1, 17, 5}, {2, 17, 5}, {4, 17, 5}, {8, 9, 5}, {16, 0, 0}};
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.bars);
        Frame f;
        f.view = testing::currentView(testing::settingsWith(c.bars));
        const RecordingSurface& s = f.paint();
        // The bars share 872 units, and each gives up 4 of its share as a gap. Four bars have a
        // pitch of 218 and a width of 214; sixteen have 54.5 and 50.5.
        const double p = 872.0 / c.bars, a = p - 4;
        const tl::SectionOrder order = tl::sectionOrder(f.view.settings);
        for (int j = 0; j < c.bars; ++j) {
            const double bx = 36 + j * p;
            // The colour belongs to the section that plays at position j, not to the position, so
            // it is looked up through the order.
            const std::uint32_t colour = colour::section(order[static_cast<std::size_t>(j)]);
            const auto body = s.rects(bx, 184, a, 126);
            ASSERT_EQ(body.size(), 1u);
            EXPECT_EQ(body[0]->rgb, colour);
            EXPECT_DOUBLE_EQ(body[0]->opacity, 0.066);
            char label[16];
            // The label box of the other counts is a - 61 wide, which would be 50.5 - 61 = -10.5
            // here. So sixteen bars show a bare number at the bottom of the bar, and the search
            // includes y to find that text and no equal one elsewhere.
            if (c.bars == 16) {
                std::snprintf(label, sizeof label, "%02d", j + 1);
                const auto text = s.where([&](const Call& t) {
                    return t.kind == Call::Kind::text && t.text == label && t.y == 289;
                });
                ASSERT_EQ(text.size(), 1u);
                expectBox(text[0], bx, 289, a, 18);
            } else {
                std::snprintf(label, sizeof label, "BAR %02d", j + 1);
                const Call* text = s.text(label);
                expectBox(text, bx + (c.bars == 8 ? 36 : 42), 194, a - 61, 18);
                EXPECT_EQ(text->size, c.bars == 8 ? 9 : 10.5);
            }
            // Ticks are rectangles one unit wide, the major ones starting at 297 and the minor
            // ones at 300. The x range keeps out the ticks of the neighbouring bars.
            const auto ticks = s.where([&](const Call& t) {
                return t.kind == Call::Kind::roundRect && t.w == 1 && (t.y == 297 || t.y == 300) &&
                       t.x >= bx && t.x < bx + a;
            });
            EXPECT_EQ(static_cast<int>(ticks.size()), c.ticks);
            int majors = 0;
            // Each comparison adds 1 or 0, so the sum is the number of major ticks.
            for (const Call* t : ticks) majors += t->y == 297 && t->h == 5 && t->opacity == 0.56;
            EXPECT_EQ(majors, c.majorTicks);
            if (!ticks.empty()) {
                // The outermost ticks stand 7 units inside the bar on both sides.
                EXPECT_DOUBLE_EQ(ticks.front()->x, bx + 7);
                EXPECT_DOUBLE_EQ(ticks.back()->x, bx + a - 7);
            }
            const auto lock = s.where([&](const Call& l) {
                return l.kind == Call::Kind::lockIcon && l.y == 203 && l.x > bx && l.x < bx + a;
            });
            ASSERT_EQ(lock.size(), 1u);
            // The lock's recorded x is 17 units in from the bar's right edge, or 13 when the bars
            // are at their narrowest.
            EXPECT_DOUBLE_EQ(lock[0]->x, bx + a - (c.bars == 16 ? 13 : 17));
        }
        if (c.bars == 1) {
            EXPECT_DOUBLE_EQ(a, 868);
            EXPECT_NE(s.text("BAR 01"), nullptr);
        }
        // One chip per section in the SOURCE row; sixteen form two rows of eight.
        const auto chips =
            s.where([](const Call& ch) { return ch.kind == Call::Kind::roundRect && ch.opacity == 0.14; });
        ASSERT_EQ(static_cast<int>(chips.size()), c.bars);
        // Chips follow the source, not the playing order, so chip i has the colour of section i.
        // In the layout for sixteen, chip 9 is the second of the lower row: x = 453 + 21 * 1 = 474
        // and y = 146 + 16 * 1 = 162.
        for (int i = 0; i < c.bars; ++i) {
            const Call& chip = *chips[static_cast<std::size_t>(i)];
            EXPECT_EQ(chip.rgb, colour::section(i));
            if (c.bars < 5) {
                expectBox(&chip, 482 + 31 * i, 150, 26, 22);
            } else if (c.bars == 8) {
                expectBox(&chip, 453 + 21 * i, 150, 18, 22);
            } else {
                expectBox(&chip, 453 + 21 * (i % 8), 146 + 16 * (i / 8), 18, 14);
            }
        }
        expectBox(s.text("SOURCE"), c.bars < 5 ? 420 : 397, 148, c.bars < 5 ? 60 : 54, 26);
    }
}

TEST(PainterBars, LegacySettingsAreGreyWithStars) {
    Frame f;
    // With mapped and orderCount both zero, the settings describe a pattern that has no sections.
    // The loop is made again from them so that it belongs to the changed settings.
    f.view.settings.mapped = 0;
    f.view.settings.orderCount = 0;
    f.view.loop = testing::loopFor(f.view.settings, f.view.source, 3);
    const RecordingSurface& s = f.paint();
    const Call* legacy = s.text("Legacy   \u00b7   VORTEL to map");
    expectBox(legacy, 400, 148, 198, 26);
    EXPECT_FALSE(legacy->bold);
    EXPECT_TRUE(s.texts("SOURCE").empty());
    // One star for each of the four bars.
    EXPECT_EQ(s.texts("*").size(), 4u);
    for (int j = 0; j < 4; ++j) {
        const auto body = s.rects(36 + j * 218.0, 184, 214, 126);
        ASSERT_EQ(body.size(), 1u);
        EXPECT_EQ(body[0]->rgb, 0x8D949Bu);
    }
    // The source overview turns lavender, and the bar waveforms take the grey of their bar.
    const auto polygons = s.ofKind(Call::Kind::polygon);
    // The source overview is drawn first and takes 4 polygons, then each of the four bars takes 5,
    // which makes 24. The colour checks below rely on that order.
    ASSERT_EQ(polygons.size(), 4u + 4u * 5u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(polygons[i]->rgb, 0xC1B1FEu);
    for (std::size_t i = 4; i < polygons.size(); ++i) EXPECT_EQ(polygons[i]->rgb, 0x8D949Bu);
}

TEST(PainterBars, LockedBarsAndDialsAndHoverTints) {
    Frame f;
    // Bit n locks bar n or dial n, counting from zero: 0b0010 locks the second bar, and the dial
    // mask locks dials 3 and 8.
    f.view.settings.barLocks = 0b0010;
    f.view.settings.dialLocks = (1u << 3) | (1u << 8);
    const tl::SectionOrder order = tl::sectionOrder(f.view.settings);
    struct Case {
        ControlId hover;
        int bar;
        double bodyOpacity;
        bool outline;
        std::uint32_t lockColour;
    };
    const std::uint32_t c0 = colour::section(order[0]), c1 = colour::section(order[1]);
    // Hovering an unlocked bar raises its tint from 0.066 to 0.11, and only its header also gives
    // the lock the section's colour. A locked bar has a tint of 0.135, an outline and a coloured
    // lock, and hovering does not change it further.
    const Case cases[] = {
        {control::none, 0, 0.066, false, 0x9199A3},      {control::firstBarBody, 0, 0.11, false, 0x9199A3},
        {control::firstBarHeader, 0, 0.11, false, c0},   {control::none, 1, 0.135, true, c1},
        {control::firstBarBody + 1, 1, 0.135, true, c1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hover);
        f.look.hover = c.hover;
        const RecordingSurface& s = f.paint();
        const double bx = 36 + c.bar * 218.0;
        const auto body = s.rects(bx, 184, 214, 126);
        // The outline of a locked bar is a second rectangle in the same place, drawn after the
        // tint, so index 0 is the tint in both cases.
        ASSERT_EQ(body.size(), c.outline ? 2u : 1u);
        EXPECT_DOUBLE_EQ(body[0]->opacity, c.bodyOpacity);
        EXPECT_FALSE(body[0]->outline);
        if (c.outline) {
            EXPECT_TRUE(body[1]->outline);
            EXPECT_DOUBLE_EQ(body[1]->opacity, 0.62);
        }
        const auto lock = s.where(
            [&](const Call& l) { return l.kind == Call::Kind::lockIcon && l.x == bx + 197 && l.y == 203; });
        ASSERT_EQ(lock.size(), 1u);
        EXPECT_EQ(lock[0]->locked, c.bar == 1);
        EXPECT_EQ(lock[0]->rgb, c.lockColour);
    }
    struct DialCase {
        int dial;
        ControlId hover;
        bool locked;
        std::uint32_t colour;
    };
    // A locked dial's icon has an accent colour, one for dial 3 and another for dial 8, and keeps
    // it under the mouse. An unlocked one is grey and turns light on hover.
    const DialCase dials[] = {
        {3, control::none, true, 0xD1F879},
        {8, control::none, true, 0xC1B1FE},
        {0, control::none, false, 0x707884},
        {0, control::firstDialLock, false, 0xF1F1EA},
        {3, control::firstDialLock + 3, true, 0xD1F879},
    };
    for (const DialCase& d : dials) {
        SCOPED_TRACE(d.dial);
        f.look.hover = d.hover;
        const RecordingSurface& s = f.paint();
        const Rect r = controlRect(control::firstDialLock + d.dial, true);
        // A lock icon is recorded by its centre, so it is compared with the middle of the
        // control's rectangle.
        const auto lock = s.where([&](const Call& l) {
            return l.kind == Call::Kind::lockIcon && l.x == r.x + r.w / 2 && l.y == r.y + r.h / 2;
        });
        ASSERT_EQ(lock.size(), 1u);
        EXPECT_EQ(lock[0]->locked, d.locked);
        EXPECT_EQ(lock[0]->rgb, d.colour);
    }
}

TEST(PainterHover, WashFollowsTheControlUnderTheMouse) {
    // The row from 2 to 15 leaves out 11 and 12, the two sliders. The four styles and five lengths
    // are each tested at the first and last id of their range: 20 and 23, 30 and 34.
    const ControlId washed[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15, 20, 23, 30, 34};
    for (const ControlId hover : washed) {
        SCOPED_TRACE(hover);
        Frame f;
        f.look.hover = hover;
        const RecordingSurface& s = f.paint();
        // Matched by colour, opacity and corner radius together, over the whole frame, so a wash
        // on some second control would be counted too.
        const auto washes = s.where([](const Call& c) {
            return c.kind == Call::Kind::roundRect && c.rgb == 0xF1F1EA && c.opacity == 0.075 &&
                   c.radius == 8;
        });
        ASSERT_EQ(washes.size(), 1u);
        const Rect r = controlRect(hover, true);
        expectBox(washes[0], r.x, r.y, r.w, r.h);
    }
    Frame f;
    // Dials get a fainter wash of 0.025, drawn 4 units in at the sides and 1 at the top and
    // bottom. The last check proves they do not get the button wash on top of it.
    f.look.hover = control::firstDial + 7;
    const RecordingSurface& s = f.paint();
    const Rect r = controlRect(control::firstDial + 7, true);
    const auto dialWash =
        s.where([](const Call& c) { return c.kind == Call::Kind::roundRect && c.opacity == 0.025; });
    ASSERT_EQ(dialWash.size(), 1u);
    expectBox(dialWash[0], r.x + 4, r.y + 1, r.w - 8, r.h - 2);
    EXPECT_TRUE(s.where([](const Call& c) { return c.opacity == 0.075; }).empty());
}

TEST(PainterHints, EveryControlHasItsHint) {
    struct Case {
        ControlId id;
        bool hasSink;
        const char* hint;
    };
    // Ids that share one hint are tested at the ends of their range, such as 60 and 71 or 80 and
    // 99, while the twelve dials from 40 to 51 are all listed because each has its own. Id 1
    // appears twice, since its hint depends on the sink.
    const Case cases[] = {
        {0, true, "Colours follow the source when you press VORTEL."},
        {1, true, "Drop a WAV or AIFF here or click to browse. Up to 30 seconds."},
        {1, false, "Choose a mono or stereo WAV or AIFF. Up to 30 seconds."},
        {2, true, "Return to the built-in glass mallet sample."},
        {3, false, "Enter a tempo from 40 to 300 BPM."},
        {4, true, "Follow the project tempo when the host supplies it."},
        {5, true, "Play with the DAW transport or trigger with a held MIDI note."},
        {6, true, "Start or stop auditioning the loop. Preview is never saved."},
        {7, true, "Enter a seed to reproduce a variation with the same settings."},
        {8, true, "Undo the last change to the pattern or dials."},
        {9, true, "Randomize unlocked dials around this style\u2019s defaults."},
        {10, true, "Restore unlocked dials to this style\u2019s defaults."},
        {11, true, "Blend the original repeating sample with the rendered texture."},
        {12, true, "Set the level of both playback and exported audio."},
        {13, true, "Save a stereo 24-bit WAV at 48 kHz."},
        {14, true, "Drag into your DAW. A copy stays in Music/MORV TESK 1.0 Exports."},
        {15, true, "Shuffle unlocked sections and create new grain patterns."},
        {20, true, "Load a style. Locked dials keep their current values."},
        {23, false, "Load a style. Locked dials keep their current values."},
        {30, true, "Changing length splits the source again and clears bar locks."},
        {34, true, "Changing length splits the source again and clears bar locks."},
        {40, true, "Adds more grains or fills more rhythmic steps."},
        {41, true, "Sets the length of each grain before modulation."},
        {42, true, "Scatters playback positions across the source sample."},
        {43, true, "Transposes grains in semitones. Some styles add intervals."},
        {44, true, "Sets the chance that a grain plays backward."},
        {45, true, "Slows or speeds up the scan through the source."},
        {46, true, "Fades in the start of each grain."},
        {47, true, "Fades out the end of each grain."},
        {48, true, "Spreads grains between the left and right channels."},
        {49, true, "Sets the low-pass cutoff for the grains."},
        {50, true, "Adds a tempo-synced ping-pong delay."},
        {51, true, "Blends in a diffuse stereo reverb tail."},
        {60, true, "Lock this dial during shuffles, style changes and resets."},
        {71, true, "Lock this dial during shuffles, style changes and resets."},
        {80, true, "Click to vary this bar. The section stays the same."},
        {99, true, "Click to vary this bar. The section stays the same."},
        {100, true, "Lock or unlock the source section and its grain pattern."},
        {119, true, "Lock or unlock the source section and its grain pattern."},
    };
    // Each hint is checked as returned by hintText and again as drawn, so a painter that passes on
    // the wrong id or sink state fails here. The frame has four bars, yet id 99 still gets the
    // hint of its range.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(hintText(c.id, c.hasSink), c.hint);
        Frame f;
        f.look.hasSink = c.hasSink;
        f.look.hover = c.id;
        const Call* line = f.paint().text(c.hint);
        expectBox(line, 23, 605, 454, 50);
        EXPECT_EQ(line->rgb, 0xADB1B4u);
        EXPECT_FALSE(line->bold);
    }
}

TEST(PainterStatus, FailedThenRenderingThenMessageThenHint) {
    struct Case {
        bool failed, rendering;
        const char* message;
        const char* shown;
        std::uint32_t colour;
    };
    // A failure goes before rendering, rendering before the message, and the message before the
    // hint. The colour follows a different rule: it is bright whenever a message is set, even
    // while another text is shown. With failed, rendering and "Saved" together, the failure text
    // appears in the message's colour.
    const Case cases[] = {
        {true, true, "Saved", "Render failed. Try a shorter length.", 0xD1F879},
        {true, false, "", "Render failed. Try a shorter length.", 0xADB1B4},
        {false, true, "Saved", "Rendering texture\u2026", 0xD1F879},
        {false, true, "", "Rendering texture\u2026", 0xADB1B4},
        {false, false, "Saved", "Saved", 0xD1F879},
        {false, false, "", "Start or stop auditioning the loop. Preview is never saved.", 0xADB1B4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Frame f;
        f.view.failed = c.failed;
        f.view.rendering = c.rendering;
        f.look.status = c.message;
        f.look.hover = control::preview;
        EXPECT_EQ(statusLineText(f.view, f.look), c.shown);
        // Searched by place and not by text, so that a second line drawn over the first would be
        // counted.
        const auto line = f.paint().where(
            [](const Call& t) { return t.kind == Call::Kind::text && t.x == 23 && t.y == 605; });
        ASSERT_EQ(line.size(), 1u);
        EXPECT_EQ(line[0]->text, c.shown);
        EXPECT_EQ(line[0]->rgb, c.colour);
    }
}

TEST(PainterTexts, SlidersSeedAndLength) {
    struct SliderCase {
        double mix, output;
        const char* mixText;
        const char* outputText;
    };
    // An output of 0.5 reads -12.0 dB, which is 40 * log10(0.5) = -12.04 rounded. Zero has no
    // value in decibels and reads "Mute".
    const SliderCase sliders[] = {
        {0.5, 1.0, "50%", "0.0 dB"}, {1.0, 0.5, "100%", "-12.0 dB"}, {0.0, 0.0, "0%", "Mute"}};
    for (const SliderCase& c : sliders) {
        Frame f;
        f.values.mix = c.mix;
        f.values.output = c.output;
        const RecordingSurface& s = f.paint();
        const Call* mix = s.text(c.mixText);
        // The sums follow the layout: the value's box is 64 wide and ends at the slider's right
        // edge, 551 + 64 = 367 + 248. The output slider ends the same way at 652 + 266 = 918.
        expectBox(mix, 367 + 248 - 69 + 5, 555 + 18 - 12, 64, 24);
        EXPECT_EQ(mix->align, Align::farEdge);
        expectBox(s.text(c.outputText), 652 + 266 - 69 + 5, 561, 64, 24);
        // The knob sits at X0 + (X1 - X0) * value on the centre line.
        const double knob = 367 + 63 + (248 - 132) * c.mix;
        // For a mix of 0.5 the centre is at 430 + 116 * 0.5 = 488, so the square of 11 units
        // starts at 482.5. The centre line is 555 + 18 = 573, which gives the top of 567.5.
        EXPECT_EQ(s.rects(knob - 5.5, 567.5, 11, 11).size(), 1u);
    }
    struct TextCase {
        int bars;
        double tempo;
        std::uint32_t seed;
        const char* length;
        const char* seedText;
    };
    // The length in seconds is bars * 4 beats * 60 / tempo: sixteen bars at 122 give 3840 / 122 =
    // 31.475, shown as 31.48. One bar takes the singular, and the seed is padded to six digits.
    const TextCase texts[] = {
        {4, 120, 7, "4 bars   \u00b7   8.00 s", "#    Seed    000007"},
        {1, 120, 999999, "1 bar   \u00b7   2.00 s", "#    Seed    999999"},
        {16, 122, 271828, "16 bars   \u00b7   31.48 s", "#    Seed    271828"},
    };
    for (const TextCase& c : texts) {
        Frame f;
        f.view = testing::currentView(testing::settingsWith(c.bars, c.tempo));
        f.view.settings.seed = c.seed;
        const RecordingSurface& s = f.paint();
        const Call* length = s.text(c.length);
        expectBox(length, 117, 148, 121, 26);
        EXPECT_FALSE(length->bold);
        expectBox(s.text(c.seedText), 241, 148, 148, 26);
    }
}

TEST(PainterTexts, NumbersKeepTheirPointInACommaLocale) {
    // Number formatting in the C library follows the process locale, which would turn 97.50 into
    // 97,50. The scope object must live until the last paint, because the locale applies only
    // during its lifetime.
    const testing_locale::LocaleScope scope(testing_locale::NumberLocale::comma);
    // Stops here when the system lacks such a locale; the checks below would otherwise pass
    // without testing anything.
    ASSERT_TRUE(scope.active) << "the comma-decimal locale is missing";
    // The two layouts draw the tempo in different boxes, so each is painted.
    for (const bool hasSink : {true, false}) {
        Frame f;
        f.look.hasSink = hasSink;
        f.view.settings.tempo = 97.5;
        f.values.mix = 0.25;
        f.values.output = 0.5;
        const RecordingSurface& s = f.paint();
        // One text for each kind of number: tempo, loop length, sample length, percentage, level
        // and two dials. The loop length is 16 beats * 60 / 97.5 = 9.85 seconds.
        for (const char* text : {"97.50  BPM", "4 bars   \u00b7   9.85 s", "0.20 s   \u00b7   Load sample",
                                 "25%", "-12.0 dB", "2.71\u00d7", "4.9 kHz"})
            EXPECT_EQ(s.texts(text).size(), 1u) << text;
    }
}

TEST(PainterPlayhead, FollowsTheFormulaOnlyWhenTheLoopIsShown) {
    struct Case {
        int bars;
        float playhead;
        double x;  // -1: no playhead
    };
    const double nan = std::nan("");
    // The bar is the whole part of bars * playhead, and the rest moves the line across that bar's
    // width less 10. For 0.3 of four bars, 1.2 means 0.2 into the second bar: 0.2 * 204 + 218 + 41
    // = 299.8. At 1.0 the last bar is kept, so the line stands at its end and not at the start of
    // a fifth. A playhead of 2.0 is treated as 1.0; a negative one or a NaN draws nothing.
    const Case cases[] = {
        {4, 0.3f, (4 * 0.3 - 1) * 204 + 218 + 41},
        {4, 0.0f, 41},
        {4, 1.0f, (4 * 1.0 - 3) * 204 + 218 * 3 + 41},
        {16, 0.5f, (16 * 0.5 - 8) * 40.5 + 54.5 * 8 + 41},
        {1, 2.0f, 858 + 41},
        {4, -1.0f, -1},
        {4, static_cast<float>(nan), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playhead);
        Frame f;
        f.view = testing::currentView(testing::settingsWith(c.bars));
        f.look.shownPlayhead = c.playhead;
        const RecordingSurface& s = f.paint();
        const auto line =
            s.where([](const Call& r) { return r.kind == Call::Kind::roundRect && r.w == 1.3 && r.h == 81; });
        if (c.x < 0) {
            EXPECT_TRUE(line.empty());
            continue;
        }
        ASSERT_EQ(line.size(), 1u);
        // The line is 1.3 wide and centred on x, hence the 0.65. The tolerance is needed because
        // the playhead is a float, and 0.3f is not quite 0.3.
        EXPECT_NEAR(line[0]->x, c.x - 0.65, 1e-4);
        EXPECT_EQ(line[0]->y, 216);
        // A wider band of 4 units and a small cap of 5 by 4 at the top share the line's centre.
        // Adding 0.65 to the recorded x gives that centre back.
        EXPECT_EQ(s.rects(line[0]->x + 0.65 - 2, 216, 4, 81).size(), 1u);
        EXPECT_EQ(s.rects(line[0]->x + 0.65 - 2.5, 214, 5, 4).size(), 1u);
    }
    // A loop made for another bar count is not shown: no waveforms and no playhead.
    Frame f;
    f.view.loop = testing::loopFor(testing::settingsWith(8), f.view.source, 9);
    f.look.shownPlayhead = 0.5f;
    const RecordingSurface& s = f.paint();
    EXPECT_TRUE(s.where([](const Call& r) { return r.kind == Call::Kind::roundRect && r.w == 1.3; }).empty());
    EXPECT_EQ(s.ofKind(Call::Kind::polygon).size(), 4u) << "only the source overview";
}

TEST(PainterExport, LabelsAndWaveformsAreGreyUnlessTheLoopIsCurrent) {
    struct Case {
        bool loop, rendering, failed, current;
    };
    // The loop counts as current only when it exists and is neither being rendered nor failed;
    // each of the other cases breaks one of these conditions.
    const Case cases[] = {{true, false, false, true},
                          {true, true, false, false},
                          {true, false, true, false},
                          {false, false, false, false}};
    for (const Case& c : cases) {
        Frame f;
        if (!c.loop) f.view.loop.reset();
        f.view.rendering = c.rendering;
        f.view.failed = c.failed;
        const RecordingSurface& s = f.paint();
        const std::uint32_t label = c.current ? 0xF1F1EA : 0x8D949B;
        ASSERT_NE(s.text("Save WAV"), nullptr);
        EXPECT_EQ(s.text("Save WAV")->rgb, label);
        // Found by its place, the left and top of the label's box.
        const auto drag =
            s.where([](const Call& t) { return t.kind == Call::Kind::text && t.x == 633 && t.y == 609; });
        ASSERT_EQ(drag.size(), 1u);
        EXPECT_EQ(drag[0]->text.size(), 8u);
        EXPECT_EQ(drag[0]->rgb, label);
        // This button stays the same in every case, since making a new pattern does not depend on
        // a finished loop.
        const Call* vortel = s.text("VORTEL");
        ASSERT_NE(vortel, nullptr);
        EXPECT_EQ(vortel->size, 15);
        EXPECT_EQ(vortel->rgb, 0x131518u);
        const auto polygons = s.ofKind(Call::Kind::polygon);
        // Without a loop only the 4 polygons of the source overview remain; an old loop keeps its
        // waveforms while rendering or after a failure, but in grey.
        ASSERT_EQ(polygons.size(), c.loop ? 24u : 4u);
        const tl::SectionOrder order = tl::sectionOrder(f.view.settings);
        // After the overview, five polygons in a row belong to one bar: number 11 is (11 - 4) / 5
        // = 1, the second bar.
        for (std::size_t k = 4; k < polygons.size(); ++k)
            EXPECT_EQ(polygons[k]->rgb, c.current ? colour::section(order[(k - 4) / 5]) : 0x8D949Bu);
    }
}

TEST(PainterSourceBox, DragHighlightReplacesTheBox) {
    Frame f;
    // 1440000 frames are 30 seconds at 48 kHz, the longest sample the texts promise to accept.
    f.view.source = testing::sineSource(1440000, 0.5f, "Long take.wav");
    f.view.loop = testing::loopFor(f.view.settings, f.view.source, 4);
    {
        // This paint is checked in a block of its own, because the paint for the drag empties the
        // same record.
        const RecordingSurface& s = f.paint();
        expectBox(s.text("Long take.wav"), 70, 77, 158, 23);
        expectBox(s.text("30.00 s   \u00b7   Load sample"), 70, 99, 160, 18);
        EXPECT_NE(s.text("Demo"), nullptr);
        EXPECT_EQ(fillOf(s, control::loadSample, true), 0x1D2024u);
    }
    f.look.dragHighlight = true;
    const RecordingSurface& s = f.paint();
    // While a file is dragged over, the two texts widen to 335 units, and the sample's name, the
    // Demo button and the overview are not drawn.
    expectBox(s.text("Release to load sample"), 70, 77, 335, 23);
    expectBox(s.text("WAV or AIFF   \u00b7   Up to 30 seconds"), 70, 99, 335, 18);
    EXPECT_EQ(fillOf(s, control::loadSample, true), 0x283420u);
    EXPECT_TRUE(s.texts("Long take.wav").empty());
    EXPECT_TRUE(s.texts("Demo").empty());
    // The bars keep their 4 * 5 polygons; only the 4 of the overview are gone from the usual 24.
    EXPECT_EQ(s.ofKind(Call::Kind::polygon).size(), 20u) << "no source overview";
    const auto glyph = s.where([](const Call& c) { return c.kind == Call::Kind::glyph && c.glyph == 1; });
    ASSERT_EQ(glyph.size(), 1u);
    EXPECT_EQ(glyph[0]->rgb, 0xD1F879u);
}

TEST(PainterButtons, CurrentStyleAndLengthAndUndo) {
    for (int style = 0; style < 4; ++style) {
        Frame f;
        f.view.settings.style = style;
        // Undo is switched along with the style only so that one loop covers both of its states;
        // the two do not depend on each other.
        f.view.undoAvailable = style % 2 == 0;
        const RecordingSurface& s = f.paint();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(fillOf(s, 20 + i, true), i == style ? 0xC1B1FEu : 0x1D2024u);
            EXPECT_EQ(s.text(tl::styleNames[static_cast<std::size_t>(i)])->rgb,
                      i == style ? 0x131518u : 0xADB1B4u);
        }
        // The lengths run 1, 2, 4, 8, 16, so index 2 is the four bars of a fresh Frame, whatever
        // the style.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(fillOf(s, 30 + i, true), i == 2 ? 0xD1F879u : 0x1D2024u);
        EXPECT_EQ(s.text("Undo")->rgb, style % 2 == 0 ? 0xADB1B4u : 0x676A70u);
    }
}

TEST(PainterButtons, DrawButtonPlacesGlyphAndLabel) {
    RecordingSurface s;
    PaneLook look;
    look.hasSink = true;
    look.hover = control::saveWav;
    drawButton(s, look, control::saveWav, "Save WAV", 0x1D2024, 0xF1F1EA, 13);
    // The order is fixed: fill, hover wash, glyph, label. The checks below address the calls by
    // index.
    ASSERT_EQ(s.calls.size(), 4u);
    expectBox(&s.calls[0], 489, 609, 115, 42);
    EXPECT_EQ(s.calls[0].radius, 8);
    EXPECT_EQ(s.calls[1].opacity, 0.075);
    EXPECT_EQ(s.calls[2].kind, Call::Kind::glyph);
    // The glyph stands 20 units inside the button, 489 + 20, and at half its height, 609 + 21. The
    // label's box starts at the same x and gives up those 20 units of width, 115 - 20 = 95.
    EXPECT_DOUBLE_EQ(s.calls[2].x, 509);
    EXPECT_DOUBLE_EQ(s.calls[2].y, 630);
    expectBox(&s.calls[3], 509, 609, 95, 42);
    EXPECT_EQ(s.calls[3].size, 13);
    EXPECT_TRUE(s.calls[3].bold);
    RecordingSurface plain;
    // This button has no glyph and the mouse is elsewhere, so only the fill and the label remain,
    // and the label has the full width. The size passed is 0, yet the label comes out at 15.
    drawButton(plain, {}, control::vortel, "VORTEL", 0xD1F879, 0x131518, 0);
    ASSERT_EQ(plain.calls.size(), 2u);
    expectBox(&plain.calls[1], 753, 609, 165, 42);
    EXPECT_EQ(plain.calls[1].size, 15);
}

TEST(PainterOrder, BackgroundFirstAndVortelLast) {
    Frame f;
    const RecordingSurface& s = f.paint();
    // The background must come first, as it covers the whole frame and would hide whatever was
    // drawn before it.
    ASSERT_FALSE(s.calls.empty());
    expectBox(&s.calls.front(), 0, 0, 940, 672);
    EXPECT_EQ(s.calls.front().rgb, 0x131518u);
    EXPECT_EQ(s.calls.back().text, "VORTEL");
    // Dial texts come from the engine's own formatting.
    for (int k = 0; k < 12; ++k)
        EXPECT_FALSE(
            s.texts(tl::dialDisplayText(k, f.view.settings.dials[static_cast<std::size_t>(k)])).empty());
    // Two arcs for each of the twelve dials.
    EXPECT_EQ(s.ofKind(Call::Kind::dialArc).size(), 24u);
}

}  // namespace
}  // namespace morvwin
