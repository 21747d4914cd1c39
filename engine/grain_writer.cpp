#include <smmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/render_steps.h"

// The grain write is the renderer's inner loop. It follows the per-frame algorithm exactly: every lane
// of every vector performs the same IEEE operation, in the same order and precision, that the scalar
// algorithm performs for one channel of one frame, so the output is bit-identical to it. Frames are
// prepared two or four per step and consecutive grains are written in pairs; only each grain's one-pole
// filter runs frame after frame, as it must.

namespace tl {
namespace {

// The reflected read needs floor(pos / fold) per frame, but that quotient only changes when the read
// position crosses a multiple of the fold length. Inside [low, high] the rounded quotient provably
// floors to the same integer, so the division runs only near the crossings.
struct FoldTracker {
    double fold;
    double shift = 0.0;  // fold * floor(pos / fold)
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();

    double shiftFor(double pos) {
        if (!(pos >= low && pos <= high)) {
            const double n = std::floor(pos / fold);
            shift = fold * n;
            const double inf = std::numeric_limits<double>::infinity();
            // Strictly above n * fold and strictly below pred(n + 1) * fold, whatever the rounding.
            low = std::nextafter(n * fold, inf);
            high = std::nextafter(std::nextafter(n + 1.0, -inf) * fold, -inf);
        }
        return shift;
    }
};

__m128 loadFrame(const StereoFrame* frame) {
    return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(frame)));
}
void storeFrame(StereoFrame* frame, __m128 value) {
    _mm_store_sd(reinterpret_cast<double*>(frame), _mm_castps_pd(value));
}

struct GrainWriter {
    const StereoFrame* section;
    std::int64_t lastPair;  // last index i0 whose frame i0 + 1 is still in the section
    bool singleFrame;
    double span;  // section length - 1
    FoldTracker tracker;
    double rate;
    double position;
    float attackSlope;
    float releaseSlope;
    __m128 alpha;
    __m128 gains;  // left, right, left, right
    __m128 y = _mm_setzero_ps();

    // The interpolated source frame for repeat position m, in the low two lanes.
    __m128 input(std::int64_t m) {
        if (singleFrame) return loadFrame(section);
        const double pos = static_cast<double>(m) * rate + position;
        double q = pos - tracker.shiftFor(pos);
        if (q > span) q = tracker.fold - q;
        q = std::max(q, 0.0);
        const std::int64_t i0 = std::min(lastPair, static_cast<std::int64_t>(q));
        const float frac = static_cast<float>(q - static_cast<double>(i0));
        const __m128 pair = _mm_loadu_ps(&section[i0].left);  // frames i0 and i0 + 1
        const __m128 next = _mm_movehl_ps(pair, pair);
        return _mm_add_ps(pair, _mm_mul_ps(_mm_sub_ps(next, pair), _mm_set1_ps(frac)));
    }

    void writeOne(StereoFrame* out, std::int64_t m, std::int64_t toPeriodEnd, std::int64_t toGrainEnd) {
        const __m128 in = input(m);
        const float e = std::min(std::min(std::min(static_cast<float>(m) * attackSlope, 1.0f),
                                          static_cast<float>(toPeriodEnd) * releaseSlope),
                                 static_cast<float>(toGrainEnd) * releaseSlope);
        const float shape = (3.0f - 2.0f * e) * (e * e);
        y = _mm_add_ps(y, _mm_mul_ps(_mm_sub_ps(in, y), alpha));
        storeFrame(out, _mm_add_ps(loadFrame(out), _mm_mul_ps(_mm_set1_ps(shape), _mm_mul_ps(y, gains))));
    }

    // `count` frames to consecutive outputs, starting at repeat position m with `toPeriodEnd` and
    // `toGrainEnd` frames after the first one. Read positions are monotonic in m, so when a block's
    // first and last frames share the fold segment and the side of the reflection, all of its frames
    // do, and the block needs no per-frame checks.
    void writeRun(StereoFrame* out, std::int64_t count, std::int64_t m, std::int64_t toPeriodEnd,
                  std::int64_t toGrainEnd) {
        constexpr std::int64_t blockFrames = 64;
        std::int64_t j = 0;
        while (count - j >= 4) {
            const std::int64_t block = std::min(blockFrames, (count - j) & ~std::int64_t{3});
            const Uniform uniform = singleFrame ? Uniform::no : uniformBlock(m + j, block);
            if (uniform == Uniform::forward)
                writeUniform<false>(out + j, block, m + j, toPeriodEnd - j, toGrainEnd - j);
            else if (uniform == Uniform::reflected)
                writeUniform<true>(out + j, block, m + j, toPeriodEnd - j, toGrainEnd - j);
            else
                writeAny(out + j, block, m + j, toPeriodEnd - j, toGrainEnd - j);
            j += block;
        }
        if (j < count) writeAny(out + j, count - j, m + j, toPeriodEnd - j, toGrainEnd - j);
    }

    enum class Uniform { no, forward, reflected };

    Uniform uniformBlock(std::int64_t m, std::int64_t block) {
        const double first = static_cast<double>(m) * rate + position;
        const double last = static_cast<double>(m + block - 1) * rate + position;
        const double shift = tracker.shiftFor(first);
        if (!(first >= tracker.low && first <= tracker.high && last >= tracker.low && last <= tracker.high))
            return Uniform::no;
        const double qFirst = first - shift;
        const double qLast = last - shift;
        // Inside [0, span) no frame needs clamping at zero or at the last pair.
        const auto inRange = [this](double a, double b) {
            return a >= 0.0 && b >= 0.0 && a < span && b < span;
        };
        if (qFirst <= span && qLast <= span) return inRange(qFirst, qLast) ? Uniform::forward : Uniform::no;
        if (qFirst > span && qLast > span)
            return inRange(tracker.fold - qFirst, tracker.fold - qLast) ? Uniform::reflected : Uniform::no;
        return Uniform::no;
    }

    // Four frames per step over a block with one fold shift, one side of the reflection and no clamping.
    template <bool reflected>
    struct Stepper {
        const StereoFrame* section;
        __m128d mPair;
        __m128 mEnv;
        __m128 periodEnv;
        __m128 grainEnv;
        __m128d rateV;
        __m128d positionV;
        __m128d shiftV;
        __m128d foldV;
        __m128 attackV;
        __m128 releaseV;
        __m128 alpha;
        __m128 gains;
        __m128 y;

        Stepper(const GrainWriter& w, std::int64_t m, std::int64_t toPeriodEnd, std::int64_t toGrainEnd)
            : section(w.section),
              rateV(_mm_set1_pd(w.rate)),
              positionV(_mm_set1_pd(w.position)),
              shiftV(_mm_set1_pd(w.tracker.shift)),
              foldV(_mm_set1_pd(w.tracker.fold)),
              attackV(_mm_set1_ps(w.attackSlope)),
              releaseV(_mm_set1_ps(w.releaseSlope)),
              alpha(w.alpha),
              gains(w.gains),
              y(w.y) {
            const auto md = static_cast<double>(m);
            const auto mf = static_cast<float>(m);
            const auto pf = static_cast<float>(toPeriodEnd);
            const auto gf = static_cast<float>(toGrainEnd);
            mPair = _mm_setr_pd(md, md + 1.0);
            mEnv = _mm_setr_ps(mf, mf + 1.0f, mf + 2.0f, mf + 3.0f);
            periodEnv = _mm_setr_ps(pf, pf - 1.0f, pf - 2.0f, pf - 3.0f);
            grainEnv = _mm_setr_ps(gf, gf - 1.0f, gf - 2.0f, gf - 3.0f);
        }

        __m128 read(__m128d pair) const {
            __m128d q = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(pair, rateV), positionV), shiftV);
            if constexpr (reflected) q = _mm_sub_pd(foldV, q);
            const __m128i index = _mm_cvttpd_epi32(q);
            const __m128 frac = _mm_cvtpd_ps(_mm_sub_pd(q, _mm_cvtepi32_pd(index)));
            const __m128 pair0 =
                _mm_loadu_ps(&section[static_cast<std::uint32_t>(_mm_cvtsi128_si32(index))].left);
            const __m128 pair1 =
                _mm_loadu_ps(&section[static_cast<std::uint32_t>(_mm_extract_epi32(index, 1))].left);
            const __m128 a = _mm_movelh_ps(pair0, pair1);
            const __m128 b = _mm_movehl_ps(pair1, pair0);
            return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_unpacklo_ps(frac, frac)));
        }

        // The contributions of the next four frames, two frames per register.
        void next(__m128& added01, __m128& added23) {
            const __m128 in01 = read(mPair);
            const __m128 in23 = read(_mm_add_pd(mPair, _mm_set1_pd(2.0)));
            const __m128 twoF = _mm_set1_ps(2.0f);
            const __m128 fourF = _mm_set1_ps(4.0f);
            __m128 e = _mm_min_ps(_mm_set1_ps(1.0f), _mm_mul_ps(mEnv, attackV));
            e = _mm_min_ps(_mm_mul_ps(periodEnv, releaseV), e);
            e = _mm_min_ps(_mm_mul_ps(grainEnv, releaseV), e);
            const __m128 shape =
                _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(twoF, e)), _mm_mul_ps(e, e));

            const __m128 y1 = _mm_add_ps(y, _mm_mul_ps(_mm_sub_ps(in01, y), alpha));
            const __m128 y2 = _mm_add_ps(y1, _mm_mul_ps(_mm_sub_ps(_mm_movehl_ps(in01, in01), y1), alpha));
            const __m128 y3 = _mm_add_ps(y2, _mm_mul_ps(_mm_sub_ps(in23, y2), alpha));
            const __m128 y4 = _mm_add_ps(y3, _mm_mul_ps(_mm_sub_ps(_mm_movehl_ps(in23, in23), y3), alpha));
            y = y4;
            added01 = _mm_mul_ps(_mm_unpacklo_ps(shape, shape), _mm_mul_ps(_mm_movelh_ps(y1, y2), gains));
            added23 = _mm_mul_ps(_mm_unpackhi_ps(shape, shape), _mm_mul_ps(_mm_movelh_ps(y3, y4), gains));

            mPair = _mm_add_pd(mPair, _mm_set1_pd(4.0));
            mEnv = _mm_add_ps(mEnv, fourF);
            periodEnv = _mm_sub_ps(periodEnv, fourF);
            grainEnv = _mm_sub_ps(grainEnv, fourF);
        }
    };

    template <bool reflected>
    void writeUniform(StereoFrame* out, std::int64_t count, std::int64_t m, std::int64_t toPeriodEnd,
                      std::int64_t toGrainEnd) {
        Stepper<reflected> stepper(*this, m, toPeriodEnd, toGrainEnd);
        for (std::int64_t j = 0; j < count; j += 4) {
            __m128 added01, added23;
            stepper.next(added01, added23);
            float* o = &out[j].left;
            _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), added01));
            _mm_storeu_ps(o + 4, _mm_add_ps(_mm_loadu_ps(o + 4), added23));
        }
        y = stepper.y;
    }

    // Any frames: two per step with per-frame fold, reflection and clamping.
    void writeAny(StereoFrame* out, std::int64_t count, std::int64_t m, std::int64_t toPeriodEnd,
                  std::int64_t toGrainEnd) {
        const auto md = static_cast<double>(m);
        const auto mf = static_cast<float>(m);
        const auto pf = static_cast<float>(toPeriodEnd);
        const auto gf = static_cast<float>(toGrainEnd);
        // Counters per lane; all stay exact integers (far below 2^24).
        __m128d mPair = _mm_setr_pd(md, md + 1.0);
        __m128 mEnv = _mm_setr_ps(mf, mf, mf + 1.0f, mf + 1.0f);
        __m128 periodEnv = _mm_setr_ps(pf, pf, pf - 1.0f, pf - 1.0f);
        __m128 grainEnv = _mm_setr_ps(gf, gf, gf - 1.0f, gf - 1.0f);
        const __m128d two = _mm_set1_pd(2.0);
        const __m128 twoF = _mm_set1_ps(2.0f);
        const __m128d rateV = _mm_set1_pd(rate);
        const __m128d positionV = _mm_set1_pd(position);
        const __m128d spanV = _mm_set1_pd(span);
        const __m128d foldV = _mm_set1_pd(tracker.fold);
        const __m128d zero = _mm_setzero_pd();
        const __m128i lastPairV = _mm_set1_epi32(static_cast<std::int32_t>(lastPair));
        const __m128 attackV = _mm_set1_ps(attackSlope);
        const __m128 releaseV = _mm_set1_ps(releaseSlope);
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 three = _mm_set1_ps(3.0f);
        const __m128 fixedInput = singleFrame ? _mm_movelh_ps(loadFrame(section), loadFrame(section)) : one;

        std::int64_t j = 0;
        for (; j + 1 < count; j += 2) {
            __m128 in = fixedInput;
            if (!singleFrame) {
                const __m128d pos = _mm_add_pd(_mm_mul_pd(mPair, rateV), positionV);
                __m128d shift = _mm_set1_pd(tracker.shift);
                const __m128d inside = _mm_and_pd(_mm_cmpge_pd(pos, _mm_set1_pd(tracker.low)),
                                                  _mm_cmple_pd(pos, _mm_set1_pd(tracker.high)));
                if (_mm_movemask_pd(inside) != 3) {
                    const double s0 = tracker.shiftFor(_mm_cvtsd_f64(pos));
                    const double s1 = tracker.shiftFor(_mm_cvtsd_f64(_mm_unpackhi_pd(pos, pos)));
                    shift = _mm_setr_pd(s0, s1);
                }
                __m128d q = _mm_sub_pd(pos, shift);
                q = _mm_blendv_pd(q, _mm_sub_pd(foldV, q), _mm_cmpgt_pd(q, spanV));
                q = _mm_max_pd(zero, q);  // std::max(q, 0.0), signed zeros included
                const __m128i index = _mm_min_epi32(_mm_cvttpd_epi32(q), lastPairV);
                const __m128 frac = _mm_cvtpd_ps(_mm_sub_pd(q, _mm_cvtepi32_pd(index)));
                const __m128 pair0 = _mm_loadu_ps(&section[_mm_cvtsi128_si32(index)].left);
                const __m128 pair1 = _mm_loadu_ps(&section[_mm_extract_epi32(index, 1)].left);
                const __m128 a = _mm_movelh_ps(pair0, pair1);
                const __m128 b = _mm_movehl_ps(pair1, pair0);
                in = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_unpacklo_ps(frac, frac)));
            }
            __m128 e = _mm_min_ps(one, _mm_mul_ps(mEnv, attackV));
            e = _mm_min_ps(_mm_mul_ps(periodEnv, releaseV), e);
            e = _mm_min_ps(_mm_mul_ps(grainEnv, releaseV), e);
            const __m128 shape = _mm_mul_ps(_mm_sub_ps(three, _mm_mul_ps(twoF, e)), _mm_mul_ps(e, e));

            const __m128 y1 = _mm_add_ps(y, _mm_mul_ps(_mm_sub_ps(in, y), alpha));
            const __m128 in2 = _mm_movehl_ps(in, in);
            const __m128 y2 = _mm_add_ps(y1, _mm_mul_ps(_mm_sub_ps(in2, y1), alpha));
            y = y2;
            const __m128 added = _mm_mul_ps(shape, _mm_mul_ps(_mm_movelh_ps(y1, y2), gains));
            float* o = &out[j].left;
            _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), added));

            mPair = _mm_add_pd(mPair, two);
            mEnv = _mm_add_ps(mEnv, twoF);
            periodEnv = _mm_sub_ps(periodEnv, twoF);
            grainEnv = _mm_sub_ps(grainEnv, twoF);
        }
        if (j < count) writeOne(out + j, m + j, toPeriodEnd - j, toGrainEnd - j);
    }
};

// Two grains without repeats onto the same frames: `first` adds to each frame before `second` does,
// exactly as when the grains are written one after the other, but their filters run side by side.
template <bool firstReflected, bool secondReflected>
void writeUniformPair(GrainWriter& first, GrainWriter& second, StereoFrame* out, std::int64_t count,
                      std::int64_t mFirst, std::int64_t toFirstEnd, std::int64_t mSecond,
                      std::int64_t toSecondEnd) {
    GrainWriter::Stepper<firstReflected> a(first, mFirst, toFirstEnd, toFirstEnd);
    GrainWriter::Stepper<secondReflected> b(second, mSecond, toSecondEnd, toSecondEnd);
    for (std::int64_t j = 0; j < count; j += 4) {
        __m128 a01, a23, b01, b23;
        a.next(a01, a23);
        b.next(b01, b23);
        float* o = &out[j].left;
        _mm_storeu_ps(o, _mm_add_ps(_mm_add_ps(_mm_loadu_ps(o), a01), b01));
        _mm_storeu_ps(o + 4, _mm_add_ps(_mm_add_ps(_mm_loadu_ps(o + 4), a23), b23));
    }
    first.y = a.y;
    second.y = b.y;
}

GrainWriter makeWriter(const Grain& grain, const Source& source, const BarLayout& layout) {
    const std::int64_t sectionLength = static_cast<std::int64_t>(layout.end - layout.start);
    const double span = static_cast<double>(sectionLength - 1);
    return GrainWriter{source.frames.data() + layout.start,
                       sectionLength - 2,
                       sectionLength <= 1,
                       span,
                       FoldTracker{2.0 * span},
                       grain.rate,
                       grain.position,
                       grain.attackSlope,
                       grain.releaseSlope,
                       _mm_set1_ps(grain.alpha),
                       _mm_setr_ps(grain.gainLeft, grain.gainRight, grain.gainLeft, grain.gainRight)};
}

// A grain without repeats whose frame m is written at timeline position m + offset; timeline position
// t is output frame outStart + (origin + t) mod outLen.
struct Timeline {
    StereoFrame* frames;
    std::int64_t outStart;
    std::int64_t outLen;
    std::int64_t origin;

    std::int64_t frameAt(std::int64_t t) const { return outStart + (origin + t) % outLen; }

    void single(GrainWriter& writer, std::int64_t length, std::int64_t offset, std::int64_t from,
                std::int64_t to) const {
        for (std::int64_t t = from; t < to;) {
            const std::int64_t f = frameAt(t);
            const std::int64_t run = std::min(to - t, outStart + outLen - f);
            const std::int64_t m = t - offset;
            writer.writeRun(frames + f, run, m, length - 1 - m, length - 1 - m);
            t += run;
        }
    }

    void both(GrainWriter& a, std::int64_t lengthA, GrainWriter& b, std::int64_t lengthB,
              std::int64_t offsetB, std::int64_t from, std::int64_t to) const {
        constexpr std::int64_t blockFrames = 64;
        using Uniform = GrainWriter::Uniform;
        for (std::int64_t t = from; t < to;) {
            const std::int64_t f = frameAt(t);
            const std::int64_t run = std::min(to - t, outStart + outLen - f);
            std::int64_t j = 0;
            while (run - j >= 4) {
                const std::int64_t block = std::min(blockFrames, (run - j) & ~std::int64_t{3});
                const std::int64_t ma = t + j;
                const std::int64_t mb = t + j - offsetB;
                const Uniform ua = a.uniformBlock(ma, block);
                const Uniform ub = ua == Uniform::no ? Uniform::no : b.uniformBlock(mb, block);
                StereoFrame* o = frames + f + j;
                const std::int64_t ea = lengthA - 1 - ma;
                const std::int64_t eb = lengthB - 1 - mb;
                if (ua == Uniform::forward && ub == Uniform::forward)
                    writeUniformPair<false, false>(a, b, o, block, ma, ea, mb, eb);
                else if (ua == Uniform::forward && ub == Uniform::reflected)
                    writeUniformPair<false, true>(a, b, o, block, ma, ea, mb, eb);
                else if (ua == Uniform::reflected && ub == Uniform::forward)
                    writeUniformPair<true, false>(a, b, o, block, ma, ea, mb, eb);
                else if (ua == Uniform::reflected && ub == Uniform::reflected)
                    writeUniformPair<true, true>(a, b, o, block, ma, ea, mb, eb);
                else {
                    a.writeRun(o, block, ma, ea, ea);
                    b.writeRun(o, block, mb, eb, eb);
                }
                j += block;
            }
            if (j < run) {
                const std::int64_t ma = t + j;
                const std::int64_t mb = t + j - offsetB;
                a.writeRun(frames + f + j, run - j, ma, lengthA - 1 - ma, lengthA - 1 - ma);
                b.writeRun(frames + f + j, run - j, mb, lengthB - 1 - mb, lengthB - 1 - mb);
            }
            t += run;
        }
    }
};

// A run of a grain's frames: consecutive output frames from `frame`, inside one repeat, that neither
// wrap round the bar nor cross either end of the part [first, end).
struct GrainRun {
    std::int64_t frame;
    std::int64_t count;
    std::int64_t k;  // frames of the grain before the run
    std::int64_t m;  // repeat position of the run's first frame
    std::int64_t toPeriodEnd;
    std::int64_t toGrainEnd;
};

// Calls visit(run) for the grain's runs in order, until it answers false.
template <typename Visit>
void forEachRun(const Grain& grain, const BarLayout& layout, std::int64_t first, std::int64_t end,
                Visit visit) {
    const std::int64_t length = grain.length;
    const std::int64_t period = grain.period;
    std::int64_t w = grain.writeStart;
    for (std::int64_t k = 0; k < length;) {
        const std::int64_t repeat = std::min(period, length - k);
        for (std::int64_t m = 0; m < repeat;) {
            const std::int64_t boundary = w < first ? first : w < end ? end : layout.outEnd;
            const std::int64_t run = std::min(repeat - m, boundary - w);
            if (!visit(GrainRun{w, run, k + m, m, period - 1 - m, length - 1 - (k + m)})) return;
            m += run;
            w += run;
            if (w == layout.outEnd) w = layout.outStart;
        }
        k += repeat;
    }
}

// Advances the writer's filter over a run without touching the loop: the same writes, into scratch.
void passOver(GrainWriter& writer, const GrainRun& run) {
    constexpr std::int64_t chunkFrames = 1024;
    alignas(16) std::array<StereoFrame, chunkFrames> scratch;
    for (std::int64_t j = 0; j < run.count; j += chunkFrames) {
        const std::int64_t n = std::min(chunkFrames, run.count - j);
        std::fill_n(scratch.begin(), n, StereoFrame{0.0f, 0.0f});
        writer.writeRun(scratch.data(), n, run.m + j, run.toPeriodEnd - j, run.toGrainEnd - j);
    }
}

}  // namespace

void writeGrain(const Grain& grain, const Source& source, const BarLayout& layout,
                std::span<StereoFrame> frames) {
    GrainWriter writer = makeWriter(grain, source, layout);
    forEachRun(grain, layout, layout.outStart, layout.outEnd, [&](const GrainRun& run) {
        writer.writeRun(frames.data() + run.frame, run.count, run.m, run.toPeriodEnd, run.toGrainEnd);
        return true;
    });
}

void writeGrainPart(const Grain& grain, const Source& source, const BarLayout& layout,
                    std::span<StereoFrame> frames, std::int64_t first, std::int64_t end) {
    const auto inPart = [first, end](const GrainRun& run) { return run.frame >= first && run.frame < end; };
    std::int64_t needed = 0;  // the grain's frames up to the end of its last run in the part
    forEachRun(grain, layout, first, end, [&](const GrainRun& run) {
        if (inPart(run)) needed = run.k + run.count;
        return true;
    });
    GrainWriter writer = makeWriter(grain, source, layout);
    forEachRun(grain, layout, first, end, [&](const GrainRun& run) {
        if (run.k >= needed) return false;
        if (inPart(run))
            writer.writeRun(frames.data() + run.frame, run.count, run.m, run.toPeriodEnd, run.toGrainEnd);
        else
            passOver(writer, run);
        return true;
    });
}

bool canWritePair(const Grain& first, const Grain& second, const BarLayout& layout) {
    const std::int64_t outLen = layout.outEnd - layout.outStart;
    return layout.end - layout.start > 1 && first.period == first.length && second.period == second.length &&
           first.length <= outLen && second.length <= outLen;
}

void writeGrainPair(const Grain& first, const Grain& second, const Source& source, const BarLayout& layout,
                    std::span<StereoFrame> frames) {
    GrainWriter a = makeWriter(first, source, layout);
    GrainWriter b = makeWriter(second, source, layout);
    const std::int64_t outLen = layout.outEnd - layout.outStart;
    const Timeline timeline{frames.data(), layout.outStart, outLen, first.writeStart - layout.outStart};
    // Each grain covers a frame at most once (neither is longer than the bar), so sweeping the frames
    // from the first grain's start lets the first grain reach every shared frame no later than the
    // second one.
    const std::int64_t offset = ((second.writeStart - first.writeStart) % outLen + outLen) % outLen;
    const std::int64_t lengthA = first.length;
    const std::int64_t lengthB = second.length;
    if (offset >= lengthA) {
        timeline.single(a, lengthA, 0, 0, lengthA);
        timeline.single(b, lengthB, offset, offset, offset + lengthB);
        return;
    }
    timeline.single(a, lengthA, 0, 0, offset);
    const std::int64_t sharedEnd = std::min(lengthA, offset + lengthB);
    timeline.both(a, lengthA, b, lengthB, offset, offset, sharedEnd);
    if (lengthA > sharedEnd) timeline.single(a, lengthA, 0, sharedEnd, lengthA);
    if (offset + lengthB > sharedEnd) timeline.single(b, lengthB, offset, sharedEnd, offset + lengthB);
}

}  // namespace tl
