// The conversion paths between the container's nine layouts, and the alpha
// extraction paths. Rules every path keeps:
// - depth conversions map full value onto full value: 8 to 16 is x 257; 8 to
//   float scales into [0, 1]; 16 to 8 is the integer rule (hint 1); 16 to float
//   converts and divides by 65535; float to 8 saturates [0, 1]; float to 16
//   multiplies by 65535 and rounds to nearest, ties to even;
// - colour to grey uses the weighted sum of the finer of the two depths;
// - grey into colour writes channel 0 and copies it into channels 1 and 2;
// - a destination with alpha but a source without gets the full value there.
// The steps and constants are fixed: every conversion gives the same samples
// whichever path or processor runs it.
#include "ZImage/ZImage_CopyPaths.h"

#include "core/ZException.h"
#include "imagekit/ImageKit.h"

namespace zimage
{
namespace
{
using u8 = uint8_t;
using u16 = uint16_t;
using f32 = float;

// Entry i names the source channel that destination channel i receives, so three zeros spread
// channel 0 over all three colours.
const int32_t kSame[3] = {0, 0, 0};  // channel 0 into channels 0, 1, 2
// The three opaque constants hold the same pixel at each depth: black, with alpha at that depth's
// full value (255, 65535 or 1.0).
const u8 kOpaque8[4] = {0, 0, 0, 255};
const u16 kOpaque16[4] = {0, 0, 0, 65535};
const f32 kOpaque32[4] = {0.0f, 0.0f, 0.0f, 1.0f};
// A float pixel whose alpha is already on the 16-bit scale. It serves the RGB float to RGBA 16
// path, where the multiplication by 65535 leaves alpha out.
const f32 kOpaque32As16[4] = {0.0f, 0.0f, 0.0f, 65535.0f};
// One factor per channel. The same array serves as divisor after 16 to float and as multiplier
// before float to 16, in the three-channel and the four-channel calls alike.
const f32 kFull16[4] = {65535.0f, 65535.0f, 65535.0f, 65535.0f};

// These four casts check nothing: T has to match the depth that the table row stands for, or the
// temporary layout that the row declares. A row that declares TL::U16C1 may therefore use Tmp<u16>
// but not Tmp<f32>.
template <typename T>
const T* In(const CopyRun& r)
{
    return reinterpret_cast<const T*>(r.src);
}
template <typename T>
T* Out(const CopyRun& r)
{
    return reinterpret_cast<T*>(r.dst);
}
template <typename T>
T* Tmp(const CopyRun& r)
{
    return reinterpret_cast<T*>(r.t);
}
template <typename T>
T* Tmp2(const CopyRun& r)
{
    return reinterpret_cast<T*>(r.t2);
}

// The destination region set to (0, 0, 0, full value).
void Fill(u8* d, int32_t ds, ImageSize z) { ZCHECK(SetImage8uC4(kOpaque8, d, ds, z)); }
// The overload is picked by the pointer type, so the T given to Out also decides which full value
// goes into alpha.
void Fill(u16* d, int32_t ds, ImageSize z) { ZCHECK(SetImage16uC4(kOpaque16, d, ds, z)); }
void Fill(f32* d, int32_t ds, ImageSize z) { ZCHECK(SetImage32fC4(kOpaque32, d, ds, z)); }

// Grey samples into channel 0 of the destination, then copied into 1 and 2.
void GreyIntoRgb(const u8* g, int32_t gs, u8* d, int32_t ds, ImageSize z)
{
    // The first call fills channel 0 alone. The second reads and writes the same image, and
    // without it channels 1 and 2 would keep whatever the destination held before.
    ZCHECK(CopyImage8uC1ToC3Channel(g, gs, d, ds, z));
    ZCHECK(SwapChannels8uC3(d, ds, d, ds, z, kSame));
}
void GreyIntoRgb(const u16* g, int32_t gs, u16* d, int32_t ds, ImageSize z)
{
    ZCHECK(CopyImage16uC1ToC3Channel(g, gs, d, ds, z));
    ZCHECK(SwapChannels16uC3(d, ds, d, ds, z, kSame));
}
void GreyIntoRgb(const f32* g, int32_t gs, f32* d, int32_t ds, ImageSize z)
{
    ZCHECK(CopyImage32fC1ToC3Channel(g, gs, d, ds, z));
    ZCHECK(SwapChannels32fC3(d, ds, d, ds, z, kSame));
}
void GreyIntoRgba(const u8* g, int32_t gs, u8* d, int32_t ds, ImageSize z)
{
    // Neither step writes alpha, so the caller has to run Fill on the destination first; otherwise
    // alpha keeps its old contents.
    ZCHECK(CopyImage8uC1ToC4Channel(g, gs, d, ds, z));
    ZCHECK(SwapChannels8uC4KeepAlpha(d, ds, d, ds, z, kSame));
}
void GreyIntoRgba(const u16* g, int32_t gs, u16* d, int32_t ds, ImageSize z)
{
    ZCHECK(CopyImage16uC1ToC4Channel(g, gs, d, ds, z));
    ZCHECK(SwapChannels16uC4KeepAlpha(d, ds, d, ds, z, kSame));
}
void GreyIntoRgba(const f32* g, int32_t gs, f32* d, int32_t ds, ImageSize z)
{
    ZCHECK(CopyImage32fC1ToC4Channel(g, gs, d, ds, z));
    ZCHECK(SwapChannels32fC4KeepAlpha(d, ds, d, ds, z, kSame));
}

using TL = TempLayout;
using R = const CopyRun&;

// Indexed by source depth, source layout, destination depth, destination
// layout (8, 16, float; grey, RGB, RGBA).
constexpr CopyPath kCopyPaths[81] = {
    // grey 8 into ...
    {TL::None, TL::None, [](R r) { ZCHECK(CopyImage8uC1(In<u8>(r), r.srcStep, Out<u8>(r), r.dstStep, r.size)); }},
    {TL::None, TL::None, [](R r) { GreyIntoRgb(In<u8>(r), r.srcStep, Out<u8>(r), r.dstStep, r.size); }},
    {TL::None, TL::None,
     [](R r) {
         // Fill has to come first: it writes all four channels, so run last it would wipe the
         // grey. The grey steps then replace the three zeros and leave the 255.
         Fill(Out<u8>(r), r.dstStep, r.size);
         GreyIntoRgba(In<u8>(r), r.srcStep, Out<u8>(r), r.dstStep, r.size);
     }},
    {TL::None, TL::None,
     [](R r) { ZCHECK(ScaleDepth8uTo16uC1(In<u8>(r), r.srcStep, Out<u16>(r), r.dstStep, r.size)); }},
    {TL::U16C1, TL::None,
     [](R r) {
         // GreyIntoRgb takes grey in the destination's depth, so the depth changes first, in a
         // one-channel temporary. A sample of 200 becomes 200 x 257 = 51400 and is then copied to
         // the three colours.
         ZCHECK(ScaleDepth8uTo16uC1(In<u8>(r), r.srcStep, Tmp<u16>(r), r.tStep, r.size));
         GreyIntoRgb(Tmp<u16>(r), r.tStep, Out<u16>(r), r.dstStep, r.size);
     }},
    {TL::U16C1, TL::None,
     [](R r) {
         // Fill may run before the scaling because the two touch different images; what matters is
         // that it precedes GreyIntoRgba, which leaves its alpha of 65535 in place.
         Fill(Out<u16>(r), r.dstStep, r.size);
         ZCHECK(ScaleDepth8uTo16uC1(In<u8>(r), r.srcStep, Tmp<u16>(r), r.tStep, r.size));
         GreyIntoRgba(Tmp<u16>(r), r.tStep, Out<u16>(r), r.dstStep, r.size);
     }},
    {TL::None, TL::None,
     [](R r) { ZCHECK(ScaleDepth8uTo32fC1(In<u8>(r), r.srcStep, Out<f32>(r), r.dstStep, r.size, 0.0f, 1.0f)); }},
    {TL::F32C1, TL::None,
     [](R r) {
         // The last two arguments are the range that 0 and 255 map onto, so a sample of 51 gives
         // 51 / 255 = 0.2.
         ZCHECK(ScaleDepth8uTo32fC1(In<u8>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size, 0.0f, 1.0f));
         GreyIntoRgb(Tmp<f32>(r), r.tStep, Out<f32>(r), r.dstStep, r.size);
     }},
    {TL::F32C1, TL::None,
     [](R r) {
         Fill(Out<f32>(r), r.dstStep, r.size);
         // Depth is changed on one channel before the spread, so the sample is converted once and
         // the three colours are equal by construction.
         ZCHECK(ScaleDepth8uTo32fC1(In<u8>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size, 0.0f, 1.0f));
         GreyIntoRgba(Tmp<f32>(r), r.tStep, Out<f32>(r), r.dstStep, r.size);
     }},

    // RGB 8 into ...
    {TL::None, TL::None, [](R r) { ZCHECK(RgbToGrey8uC3(In<u8>(r), r.srcStep, Out<u8>(r), r.dstStep, r.size)); }},
    {TL::None, TL::None, [](R r) { ZCHECK(CopyImage8uC3(In<u8>(r), r.srcStep, Out<u8>(r), r.dstStep, r.size)); }},
    {TL::None, TL::None,
     [](R r) {
         // The copy from three to four channels supplies colours but has no alpha to give, so the
         // 255 set here is what the destination ends up with.
         Fill(Out<u8>(r), r.dstStep, r.size);
         ZCHECK(CopyImage8uC3ToC4(In<u8>(r), r.srcStep, Out<u8>(r), r.dstStep, r.size));
     }},
    {TL::U16C3, TL::None,
     [](R r) {
         // Scaling comes before the weighted sum because 16 bits is the finer depth. Grey taken at
         // 8 bits and scaled afterwards could give only multiples of 257, such as 25700 and 25957
         // with nothing between them.
         ZCHECK(ScaleDepth8uTo16uC3(In<u8>(r), r.srcStep, Tmp<u16>(r), r.tStep, r.size));
         ZCHECK(RgbToGrey16uC3(Tmp<u16>(r), r.tStep, Out<u16>(r), r.dstStep, r.size));
     }},
    {TL::None, TL::None,
     [](R r) { ZCHECK(ScaleDepth8uTo16uC3(In<u8>(r), r.srcStep, Out<u16>(r), r.dstStep, r.size)); }},
    {TL::U16C3, TL::None,
     [](R r) {
         Fill(Out<u16>(r), r.dstStep, r.size);
         // The scaled colours need a three-channel temporary, since the scaling keeps the channel
         // count and the destination has four. The copy then adds them beside the alpha from Fill.
         ZCHECK(ScaleDepth8uTo16uC3(In<u8>(r), r.srcStep, Tmp<u16>(r), r.tStep, r.size));
         ZCHECK(CopyImage16uC3ToC4(Tmp<u16>(r), r.tStep, Out<u16>(r), r.dstStep, r.size));
     }},
    {TL::F32C3, TL::None,
     [](R r) {
         // Float is the finer depth, so the weighted sum runs on scaled samples and its fraction
         // is kept; a sum taken at 8 bits would first be rounded to one of 256 levels.
         ZCHECK(ScaleDepth8uTo32fC3(In<u8>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size, 0.0f, 1.0f));
         ZCHECK(RgbToGrey32fC3(Tmp<f32>(r), r.tStep, Out<f32>(r), r.dstStep, r.size));
     }},
    {TL::None, TL::None,
     [](R r) { ZCHECK(ScaleDepth8uTo32fC3(In<u8>(r), r.srcStep, Out<f32>(r), r.dstStep, r.size, 0.0f, 1.0f)); }},
    {TL::F32C3, TL::None,
     [](R r) {
         // The float full value is 1.0, which matches colours scaled into [0, 1] and needs no
         // scaling of its own.
         Fill(Out<f32>(r), r.dstStep, r.size);
         ZCHECK(ScaleDepth8uTo32fC3(In<u8>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size, 0.0f, 1.0f));
         ZCHECK(CopyImage32fC3ToC4(Tmp<f32>(r), r.tStep, Out<f32>(r), r.dstStep, r.size));
     }},

    // RGBA 8 into ...
    {TL::None, TL::None, [](R r) { ZCHECK(RgbToGrey8uC4(In<u8>(r), r.srcStep, Out<u8>(r), r.dstStep, r.size)); }},
    {TL::None, TL::None, [](R r) { ZCHECK(CopyImage8uC4ToC3(In<u8>(r), r.srcStep, Out<u8>(r), r.dstStep, r.size)); }},
    {TL::None, TL::None, [](R r) { ZCHECK(CopyImage8uC4(In<u8>(r), r.srcStep, Out<u8>(r), r.dstStep, r.size)); }},
    {TL::U16C4, TL::None,
     [](R r) {
         // Alpha is left out of the scaling because the grey step that follows uses the colours
         // alone. Do not read the temporary's alpha: nothing in this path sets it.
         ZCHECK(ScaleDepth8uTo16uC4KeepAlpha(In<u8>(r), r.srcStep, Tmp<u16>(r), r.tStep, r.size));
         ZCHECK(RgbToGrey16uC4(Tmp<u16>(r), r.tStep, Out<u16>(r), r.dstStep, r.size));
     }},
    {TL::U16C4, TL::None,
     [](R r) {
         // The temporary's alpha is not set here either, which does no harm as the copy to three
         // channels drops it. The RGBA into RGBA row below uses the plain four-channel scaling
         // instead, because there alpha has to be converted too.
         ZCHECK(ScaleDepth8uTo16uC4KeepAlpha(In<u8>(r), r.srcStep, Tmp<u16>(r), r.tStep, r.size));
         ZCHECK(CopyImage16uC4ToC3(Tmp<u16>(r), r.tStep, Out<u16>(r), r.dstStep, r.size));
     }},
    {TL::None, TL::None,
     [](R r) { ZCHECK(ScaleDepth8uTo16uC4(In<u8>(r), r.srcStep, Out<u16>(r), r.dstStep, r.size)); }},
    {TL::F32C4, TL::None,
     [](R r) {
         // Scaled to float before the weighted sum, as in the RGB 8 path, with the alpha of the
         // temporary left unset.
         ZCHECK(ScaleDepth8uTo32fC4KeepAlpha(In<u8>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size, 0.0f, 1.0f));
         ZCHECK(RgbToGrey32fC4(Tmp<f32>(r), r.tStep, Out<f32>(r), r.dstStep, r.size));
     }},
    {TL::F32C4, TL::None,
     [](R r) {
         // Same order as the 16-bit path: scale the colours in four-channel form, then drop the
         // unset alpha in the copy.
         ZCHECK(ScaleDepth8uTo32fC4KeepAlpha(In<u8>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size, 0.0f, 1.0f));
         ZCHECK(CopyImage32fC4ToC3(Tmp<f32>(r), r.tStep, Out<f32>(r), r.dstStep, r.size));
     }},
    {TL::None, TL::None,
     [](R r) { ZCHECK(ScaleDepth8uTo32fC4(In<u8>(r), r.srcStep, Out<f32>(r), r.dstStep, r.size, 0.0f, 1.0f)); }},

    // grey 16 into ...
    {TL::None, TL::None,
     [](R r) { ZCHECK(ScaleDepth16uTo8uC1(In<u16>(r), r.srcStep, Out<u8>(r), r.dstStep, r.size, 1)); }},
    {TL::U8C1, TL::None,
     [](R r) {
         // The hint has to be the same 1 in all the 16 to 8 paths. With another value here, a grey
         // image could get different samples as RGB than as grey.
         ZCHECK(ScaleDepth16uTo8uC1(In<u16>(r), r.srcStep, Tmp<u8>(r), r.tStep, r.size, 1));
         GreyIntoRgb(Tmp<u8>(r), r.tStep, Out<u8>(r), r.dstStep, r.size);
     }},
    {TL::U8C1, TL::None,
     [](R r) {
         Fill(Out<u8>(r), r.dstStep, r.size);
         // Reduced to 8 bits in the temporary first, because GreyIntoRgba does not change depth;
         // the destination's alpha is by now 255 from Fill.
         ZCHECK(ScaleDepth16uTo8uC1(In<u16>(r), r.srcStep, Tmp<u8>(r), r.tStep, r.size, 1));
         GreyIntoRgba(Tmp<u8>(r), r.tStep, Out<u8>(r), r.dstStep, r.size);
     }},
    {TL::None, TL::None, [](R r) { ZCHECK(CopyImage16uC1(In<u16>(r), r.srcStep, Out<u16>(r), r.dstStep, r.size)); }},
    {TL::None, TL::None, [](R r) { GreyIntoRgb(In<u16>(r), r.srcStep, Out<u16>(r), r.dstStep, r.size); }},
    {TL::None, TL::None,
     [](R r) {
         Fill(Out<u16>(r), r.dstStep, r.size);
         GreyIntoRgba(In<u16>(r), r.srcStep, Out<u16>(r), r.dstStep, r.size);
     }},
    {TL::None, TL::None,
     [](R r) {
         // The conversion keeps the numbers as they are, so the destination holds 0 to 65535 until
         // the division brings it into [0, 1]: 13107 becomes 13107.0 and then 0.2. Leaving out the
         // second step would give values far above 1.
         ZCHECK(Convert16uTo32fC1(In<u16>(r), r.srcStep, Out<f32>(r), r.dstStep, r.size));
         ZCHECK(DivConstInPlace32fC1(65535.0f, Out<f32>(r), r.dstStep, r.size));
     }},
    {TL::F32C1, TL::None,
     [](R r) {
         // Both steps finish in the temporary, so the grey is already in [0, 1] when it is spread
         // and the division runs on one channel instead of three.
         ZCHECK(Convert16uTo32fC1(In<u16>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(DivConstInPlace32fC1(65535.0f, Tmp<f32>(r), r.tStep, r.size));
         GreyIntoRgb(Tmp<f32>(r), r.tStep, Out<f32>(r), r.dstStep, r.size);
     }},
    {TL::F32C1, TL::None,
     [](R r) {
         // Alpha is set straight to 1.0 in the destination and never passes through the division,
         // which works on the temporary.
         Fill(Out<f32>(r), r.dstStep, r.size);
         ZCHECK(Convert16uTo32fC1(In<u16>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(DivConstInPlace32fC1(65535.0f, Tmp<f32>(r), r.tStep, r.size));
         GreyIntoRgba(Tmp<f32>(r), r.tStep, Out<f32>(r), r.dstStep, r.size);
     }},

    // RGB 16 into ...
    {TL::U16C1, TL::None,
     [](R r) {
         // Here the source is the finer depth, so grey is summed at 16 bits and reduced last.
         // Reducing first would round the three colours separately before they are weighted.
         ZCHECK(RgbToGrey16uC3(In<u16>(r), r.srcStep, Tmp<u16>(r), r.tStep, r.size));
         ZCHECK(ScaleDepth16uTo8uC1(Tmp<u16>(r), r.tStep, Out<u8>(r), r.dstStep, r.size, 1));
     }},
    {TL::None, TL::None,
     [](R r) { ZCHECK(ScaleDepth16uTo8uC3(In<u16>(r), r.srcStep, Out<u8>(r), r.dstStep, r.size, 1)); }},
    {TL::U8C3, TL::None,
     [](R r) {
         Fill(Out<u8>(r), r.dstStep, r.size);
         // The reduction keeps three channels, so it goes to a temporary; written as a
         // three-channel image straight into the RGBA destination, the pixels would not line up.
         ZCHECK(ScaleDepth16uTo8uC3(In<u16>(r), r.srcStep, Tmp<u8>(r), r.tStep, r.size, 1));
         ZCHECK(CopyImage8uC3ToC4(Tmp<u8>(r), r.tStep, Out<u8>(r), r.dstStep, r.size));
     }},
    {TL::None, TL::None, [](R r) { ZCHECK(RgbToGrey16uC3(In<u16>(r), r.srcStep, Out<u16>(r), r.dstStep, r.size)); }},
    {TL::None, TL::None, [](R r) { ZCHECK(CopyImage16uC3(In<u16>(r), r.srcStep, Out<u16>(r), r.dstStep, r.size)); }},
    {TL::None, TL::None,
     [](R r) {
         // Both sides are 16-bit, so no temporary is needed: opaque black first, then the colours
         // over it.
         Fill(Out<u16>(r), r.dstStep, r.size);
         ZCHECK(CopyImage16uC3ToC4(In<u16>(r), r.srcStep, Out<u16>(r), r.dstStep, r.size));
     }},
    {TL::F32C3, TL::None,
     [](R r) {
         // Convert and divide before the sum, so that the weights act on samples in [0, 1] at the
         // finer depth.
         ZCHECK(Convert16uTo32fC3(In<u16>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(DivConstInPlace32fC3(kFull16, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(RgbToGrey32fC3(Tmp<f32>(r), r.tStep, Out<f32>(r), r.dstStep, r.size));
     }},
    {TL::None, TL::None,
     [](R r) {
         // Done in the destination itself, since depth is all that changes: the conversion writes
         // it and the division then rescales it in place.
         ZCHECK(Convert16uTo32fC3(In<u16>(r), r.srcStep, Out<f32>(r), r.dstStep, r.size));
         ZCHECK(DivConstInPlace32fC3(kFull16, Out<f32>(r), r.dstStep, r.size));
     }},
    {TL::F32C3, TL::None,
     [](R r) {
         // The colours are divided in the temporary and copied afterwards, so the alpha of 1.0 set
         // here is not divided by 65535.
         Fill(Out<f32>(r), r.dstStep, r.size);
         ZCHECK(Convert16uTo32fC3(In<u16>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(DivConstInPlace32fC3(kFull16, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(CopyImage32fC3ToC4(Tmp<f32>(r), r.tStep, Out<f32>(r), r.dstStep, r.size));
     }},

    // RGBA 16 into ...
    {TL::U16C1, TL::None,
     [](R r) {
         // The four-channel grey sum leaves alpha out, so from here on the path is the same as for
         // RGB 16.
         ZCHECK(RgbToGrey16uC4(In<u16>(r), r.srcStep, Tmp<u16>(r), r.tStep, r.size));
         ZCHECK(ScaleDepth16uTo8uC1(Tmp<u16>(r), r.tStep, Out<u8>(r), r.dstStep, r.size, 1));
     }},
    {TL::U16C3, TL::None,
     [](R r) {
         // Alpha is dropped before the reduction, so the temporary needs three channels and no
         // work is spent on a sample that the destination lacks.
         ZCHECK(CopyImage16uC4ToC3(In<u16>(r), r.srcStep, Tmp<u16>(r), r.tStep, r.size));
         ZCHECK(ScaleDepth16uTo8uC3(Tmp<u16>(r), r.tStep, Out<u8>(r), r.dstStep, r.size, 1));
     }},
    {TL::None, TL::None,
     [](R r) { ZCHECK(ScaleDepth16uTo8uC4(In<u16>(r), r.srcStep, Out<u8>(r), r.dstStep, r.size, 1)); }},
    {TL::None, TL::None, [](R r) { ZCHECK(RgbToGrey16uC4(In<u16>(r), r.srcStep, Out<u16>(r), r.dstStep, r.size)); }},
    {TL::None, TL::None,
     [](R r) { ZCHECK(CopyImage16uC4ToC3(In<u16>(r), r.srcStep, Out<u16>(r), r.dstStep, r.size)); }},
    {TL::None, TL::None, [](R r) { ZCHECK(CopyImage16uC4(In<u16>(r), r.srcStep, Out<u16>(r), r.dstStep, r.size)); }},
    {TL::F32C4, TL::None,
     [](R r) {
         // Alpha is converted and divided along with the colours, then ignored by the grey sum.
         ZCHECK(Convert16uTo32fC4(In<u16>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(DivConstInPlace32fC4(kFull16, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(RgbToGrey32fC4(Tmp<f32>(r), r.tStep, Out<f32>(r), r.dstStep, r.size));
     }},
    {TL::F32C4, TL::None,
     [](R r) {
         // All four channels are brought into [0, 1] in the temporary; the copy then takes the
         // three colours.
         ZCHECK(Convert16uTo32fC4(In<u16>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(DivConstInPlace32fC4(kFull16, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(CopyImage32fC4ToC3(Tmp<f32>(r), r.tStep, Out<f32>(r), r.dstStep, r.size));
     }},
    {TL::None, TL::None,
     [](R r) {
         // Alpha is real data here, so it has to be scaled with the colours: the fourth entry of
         // kFull16 turns an alpha of 65535 into 1.0.
         ZCHECK(Convert16uTo32fC4(In<u16>(r), r.srcStep, Out<f32>(r), r.dstStep, r.size));
         ZCHECK(DivConstInPlace32fC4(kFull16, Out<f32>(r), r.dstStep, r.size));
     }},

    // grey float into ...
    {TL::None, TL::None,
     [](R r) { ZCHECK(ScaleDepth32fTo8uC1(In<f32>(r), r.srcStep, Out<u8>(r), r.dstStep, r.size, 0.0f, 1.0f)); }},
    {TL::U8C1, TL::None,
     [](R r) {
         // Values outside [0, 1] saturate in this step, so 1.5 gives 255 and -0.2 gives 0 before
         // the grey is spread.
         ZCHECK(ScaleDepth32fTo8uC1(In<f32>(r), r.srcStep, Tmp<u8>(r), r.tStep, r.size, 0.0f, 1.0f));
         GreyIntoRgb(Tmp<u8>(r), r.tStep, Out<u8>(r), r.dstStep, r.size);
     }},
    {TL::U8C1, TL::None,
     [](R r) {
         // Fill, reduce, spread: the usual order for grey into RGBA, with the saturated 8-bit grey
         // in the temporary.
         Fill(Out<u8>(r), r.dstStep, r.size);
         ZCHECK(ScaleDepth32fTo8uC1(In<f32>(r), r.srcStep, Tmp<u8>(r), r.tStep, r.size, 0.0f, 1.0f));
         GreyIntoRgba(Tmp<u8>(r), r.tStep, Out<u8>(r), r.dstStep, r.size);
     }},
    {TL::F32C1, TL::None,
     [](R r) {
         // The product goes to a temporary so that the source stays unchanged. A sample of 0.5
         // gives 32767.5, a tie, which rounds to the even 32768.
         ZCHECK(MulConst32fC1(In<f32>(r), r.srcStep, 65535.0f, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(Convert32fTo16uC1(Tmp<f32>(r), r.tStep, Out<u16>(r), r.dstStep, r.size, 1));
     }},
    {TL::F32C1, TL::U16C1,
     [](R r) {
         // The only kind of path with two temporaries: T holds the float product and T2 the
         // rounded 16-bit grey, because the rounding changes the sample type and the spread needs
         // a finished one-channel image.
         ZCHECK(MulConst32fC1(In<f32>(r), r.srcStep, 65535.0f, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(Convert32fTo16uC1(Tmp<f32>(r), r.tStep, Tmp2<u16>(r), r.t2Step, r.size, 1));
         GreyIntoRgb(Tmp2<u16>(r), r.t2Step, Out<u16>(r), r.dstStep, r.size);
     }},
    {TL::F32C1, TL::U16C1,
     [](R r) {
         // Alpha is written directly as 65535, so it takes no part in the multiplication or the
         // rounding.
         Fill(Out<u16>(r), r.dstStep, r.size);
         ZCHECK(MulConst32fC1(In<f32>(r), r.srcStep, 65535.0f, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(Convert32fTo16uC1(Tmp<f32>(r), r.tStep, Tmp2<u16>(r), r.t2Step, r.size, 1));
         GreyIntoRgba(Tmp2<u16>(r), r.t2Step, Out<u16>(r), r.dstStep, r.size);
     }},
    {TL::None, TL::None, [](R r) { ZCHECK(CopyImage32fC1(In<f32>(r), r.srcStep, Out<f32>(r), r.dstStep, r.size)); }},
    {TL::None, TL::None, [](R r) { GreyIntoRgb(In<f32>(r), r.srcStep, Out<f32>(r), r.dstStep, r.size); }},
    {TL::None, TL::None,
     [](R r) {
         // Same depth on both sides, so the source itself is the grey image that is spread between
         // the colours.
         Fill(Out<f32>(r), r.dstStep, r.size);
         GreyIntoRgba(In<f32>(r), r.srcStep, Out<f32>(r), r.dstStep, r.size);
     }},

    // RGB float into ...
    {TL::F32C1, TL::None,
     [](R r) {
         // The sum is taken on the unclamped floats and saturated afterwards. A colour above 1 can
         // therefore still raise the grey of its pixel, which would be lost if the channels were
         // saturated first.
         ZCHECK(RgbToGrey32fC3(In<f32>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(ScaleDepth32fTo8uC1(Tmp<f32>(r), r.tStep, Out<u8>(r), r.dstStep, r.size, 0.0f, 1.0f));
     }},
    {TL::None, TL::None,
     [](R r) { ZCHECK(ScaleDepth32fTo8uC3(In<f32>(r), r.srcStep, Out<u8>(r), r.dstStep, r.size, 0.0f, 1.0f)); }},
    {TL::U8C3, TL::None,
     [](R r) {
         // The destination's alpha is set at 8 bits, so only the colours go through the saturating
         // conversion in the temporary.
         Fill(Out<u8>(r), r.dstStep, r.size);
         ZCHECK(ScaleDepth32fTo8uC3(In<f32>(r), r.srcStep, Tmp<u8>(r), r.tStep, r.size, 0.0f, 1.0f));
         ZCHECK(CopyImage8uC3ToC4(Tmp<u8>(r), r.tStep, Out<u8>(r), r.dstStep, r.size));
     }},
    {TL::F32C1, TL::None,
     [](R r) {
         // Once the grey is in the temporary it can be multiplied in place, because the source is
         // no longer involved; one temporary is enough for both steps.
         ZCHECK(RgbToGrey32fC3(In<f32>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(MulConstInPlace32fC1(65535.0f, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(Convert32fTo16uC1(Tmp<f32>(r), r.tStep, Out<u16>(r), r.dstStep, r.size, 1));
     }},
    {TL::F32C3, TL::None,
     [](R r) {
         // The three factors are equal, so a colour is scaled exactly as a grey sample is in the
         // one-channel path.
         ZCHECK(MulConst32fC3(In<f32>(r), r.srcStep, kFull16, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(Convert32fTo16uC3(Tmp<f32>(r), r.tStep, Out<u16>(r), r.dstStep, r.size, 1));
     }},
    // Alpha set in the float temporary and scaled with the colours kept apart,
    // so that it arrives as 65535.
    {TL::F32C4, TL::None,
     [](R r) {
         // The temporary is filled in place of the destination, because the last step writes all
         // four channels. This has to come before the copy, which brings in the colours and leaves
         // alpha alone.
         ZCHECK(SetImage32fC4(kOpaque32As16, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(CopyImage32fC3ToC4(In<f32>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size));
         // Alpha has to stay out of this step: it is 65535 already, and another factor of 65535
         // would take it far beyond the 16-bit range. Starting from an alpha of 1.0 instead would
         // leave it at 1 in the result.
         ZCHECK(MulConstInPlace32fC4KeepAlpha(kFull16, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(Convert32fTo16uC4(Tmp<f32>(r), r.tStep, Out<u16>(r), r.dstStep, r.size, 1));
     }},
    {TL::None, TL::None, [](R r) { ZCHECK(RgbToGrey32fC3(In<f32>(r), r.srcStep, Out<f32>(r), r.dstStep, r.size)); }},
    {TL::None, TL::None, [](R r) { ZCHECK(CopyImage32fC3(In<f32>(r), r.srcStep, Out<f32>(r), r.dstStep, r.size)); }},
    {TL::None, TL::None,
     [](R r) {
         // No change of depth, so the destination can be filled and copied into directly.
         Fill(Out<f32>(r), r.dstStep, r.size);
         ZCHECK(CopyImage32fC3ToC4(In<f32>(r), r.srcStep, Out<f32>(r), r.dstStep, r.size));
     }},

    // RGBA float into ...
    {TL::F32C1, TL::None,
     [](R r) {
         // Grey is formed in float, with alpha left out, and is saturated to 8 bits as the last
         // step.
         ZCHECK(RgbToGrey32fC4(In<f32>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(ScaleDepth32fTo8uC1(Tmp<f32>(r), r.tStep, Out<u8>(r), r.dstStep, r.size, 0.0f, 1.0f));
     }},
    {TL::F32C3, TL::None,
     [](R r) {
         // Dropping alpha first lets the three-channel conversion write straight into the
         // destination.
         ZCHECK(CopyImage32fC4ToC3(In<f32>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(ScaleDepth32fTo8uC3(Tmp<f32>(r), r.tStep, Out<u8>(r), r.dstStep, r.size, 0.0f, 1.0f));
     }},
    {TL::None, TL::None,
     [](R r) { ZCHECK(ScaleDepth32fTo8uC4(In<f32>(r), r.srcStep, Out<u8>(r), r.dstStep, r.size, 0.0f, 1.0f)); }},
    {TL::F32C1, TL::None,
     [](R r) {
         // Sum, multiply, round, as for RGB float; the multiplication is in place since the
         // temporary belongs to this run.
         ZCHECK(RgbToGrey32fC4(In<f32>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(MulConstInPlace32fC1(65535.0f, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(Convert32fTo16uC1(Tmp<f32>(r), r.tStep, Out<u16>(r), r.dstStep, r.size, 1));
     }},
    {TL::F32C3, TL::None,
     [](R r) {
         // The copy drops alpha and also gives the path an image of its own, which the next step
         // may overwrite.
         ZCHECK(CopyImage32fC4ToC3(In<f32>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(MulConstInPlace32fC3(kFull16, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(Convert32fTo16uC3(Tmp<f32>(r), r.tStep, Out<u16>(r), r.dstStep, r.size, 1));
     }},
    {TL::F32C4, TL::None,
     [](R r) {
         // Alpha is scaled by the fourth entry of kFull16 like the colours, so a source alpha of
         // 1.0 arrives as 65535. This is why the step does not use the form that keeps alpha.
         ZCHECK(MulConst32fC4(In<f32>(r), r.srcStep, kFull16, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(Convert32fTo16uC4(Tmp<f32>(r), r.tStep, Out<u16>(r), r.dstStep, r.size, 1));
     }},
    {TL::None, TL::None, [](R r) { ZCHECK(RgbToGrey32fC4(In<f32>(r), r.srcStep, Out<f32>(r), r.dstStep, r.size)); }},
    {TL::None, TL::None,
     [](R r) { ZCHECK(CopyImage32fC4ToC3(In<f32>(r), r.srcStep, Out<f32>(r), r.dstStep, r.size)); }},
    {TL::None, TL::None, [](R r) { ZCHECK(CopyImage32fC4(In<f32>(r), r.srcStep, Out<f32>(r), r.dstStep, r.size)); }},
};

// Indexed by source depth, destination depth. The source is the alpha sample
// of the first pixel; T holds the alpha channel in the source depth.
constexpr CopyPath kAlphaPaths[9] = {
    // 8-bit alpha into ...
    {TL::None, TL::None,
     [](R r) { ZCHECK(CopyImage8uC4ChannelToC1(In<u8>(r), r.srcStep, Out<u8>(r), r.dstStep, r.size)); }},
    {TL::U8C1, TL::None,
     [](R r) {
         // The source pointer already stands on an alpha sample, so the copy picks up every fourth
         // sample from there. The result is a packed one-channel image, which the one-channel
         // depth conversion can read.
         ZCHECK(CopyImage8uC4ChannelToC1(In<u8>(r), r.srcStep, Tmp<u8>(r), r.tStep, r.size));
         ZCHECK(ScaleDepth8uTo16uC1(Tmp<u8>(r), r.tStep, Out<u16>(r), r.dstStep, r.size));
     }},
    {TL::U8C1, TL::None,
     [](R r) {
         // Same extraction, then the scaling used for grey 8 into float, so alpha 255 becomes 1.0.
         ZCHECK(CopyImage8uC4ChannelToC1(In<u8>(r), r.srcStep, Tmp<u8>(r), r.tStep, r.size));
         ZCHECK(ScaleDepth8uTo32fC1(Tmp<u8>(r), r.tStep, Out<f32>(r), r.dstStep, r.size, 0.0f, 1.0f));
     }},
    // 16-bit alpha into ...
    {TL::U16C1, TL::None,
     [](R r) {
         // Extract at the source depth, then reduce with the same hint 1 as the colour paths, so
         // alpha and grey of equal value give equal results.
         ZCHECK(CopyImage16uC4ChannelToC1(In<u16>(r), r.srcStep, Tmp<u16>(r), r.tStep, r.size));
         ZCHECK(ScaleDepth16uTo8uC1(Tmp<u16>(r), r.tStep, Out<u8>(r), r.dstStep, r.size, 1));
     }},
    {TL::None, TL::None,
     [](R r) { ZCHECK(CopyImage16uC4ChannelToC1(In<u16>(r), r.srcStep, Out<u16>(r), r.dstStep, r.size)); }},
    {TL::U16C1, TL::None,
     [](R r) {
         // The temporary is needed for the extraction alone; converting and dividing then happen
         // in the destination, as for grey 16 into float.
         ZCHECK(CopyImage16uC4ChannelToC1(In<u16>(r), r.srcStep, Tmp<u16>(r), r.tStep, r.size));
         ZCHECK(Convert16uTo32fC1(Tmp<u16>(r), r.tStep, Out<f32>(r), r.dstStep, r.size));
         ZCHECK(DivConstInPlace32fC1(65535.0f, Out<f32>(r), r.dstStep, r.size));
     }},
    // float alpha into ...
    {TL::F32C1, TL::None,
     [](R r) {
         // Alpha outside [0, 1] saturates in the second step, as colours do.
         ZCHECK(CopyImage32fC4ChannelToC1(In<f32>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(ScaleDepth32fTo8uC1(Tmp<f32>(r), r.tStep, Out<u8>(r), r.dstStep, r.size, 0.0f, 1.0f));
     }},
    {TL::F32C1, TL::None,
     [](R r) {
         // The multiplication runs on the extracted copy, so the source image keeps its values.
         ZCHECK(CopyImage32fC4ChannelToC1(In<f32>(r), r.srcStep, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(MulConstInPlace32fC1(65535.0f, Tmp<f32>(r), r.tStep, r.size));
         ZCHECK(Convert32fTo16uC1(Tmp<f32>(r), r.tStep, Out<u16>(r), r.dstStep, r.size, 1));
     }},
    {TL::None, TL::None,
     [](R r) { ZCHECK(CopyImage32fC4ChannelToC1(In<f32>(r), r.srcStep, Out<f32>(r), r.dstStep, r.size)); }},
};

// Evaluated at compile time. It finds entries without a function, such as those left over when a
// table has fewer rows than its declared size, but it cannot tell whether the rows are in the
// right order.
constexpr bool EveryPathRuns(const CopyPath* paths, int count)
{
    for (int i = 0; i < count; ++i)
        if (!paths[i].run)
            return false;
    return true;
}
// 81 is nine source layouts times nine destination layouts; 9 is three source depths times three
// destination depths.
static_assert(EveryPathRuns(kCopyPaths, 81) && EveryPathRuns(kAlphaPaths, 9), "a pair of layouts without its steps");

// Returns null both for None and for a failed allocation, so the caller has to rule out None
// before it takes null as a failure. The row step is whatever the allocator reports, and the paths
// pass it on instead of working it out from the width.
void* AllocateTemp(TempLayout layout, ImageSize size, int32_t* step)
{
    const int32_t w = size.width, h = size.height;
    // A layout added to TempLayout needs a case here; without one it ends at the final return and
    // looks like a lack of memory.
    switch (layout)
    {
    case TL::None: break;
    case TL::U8C1: return ImageAlloc8uC1(w, h, step);
    case TL::U8C3: return ImageAlloc8uC3(w, h, step);
    case TL::U16C1: return ImageAlloc16uC1(w, h, step);
    case TL::U16C3: return ImageAlloc16uC3(w, h, step);
    case TL::U16C4: return ImageAlloc16uC4(w, h, step);
    case TL::F32C1: return ImageAlloc32fC1(w, h, step);
    case TL::F32C3: return ImageAlloc32fC3(w, h, step);
    case TL::F32C4: return ImageAlloc32fC4(w, h, step);
    }
    return nullptr;
}
}  // namespace

// Turns the status of an image primitive into an exception; file and line are handed on, so the
// error can name the place of the call.
void CheckPrimitiveStatus(PrimitiveStatus status, const char* file, int line)
{
    // Negative codes are errors. Zero and positive codes pass, so a warning does not stop a
    // conversion.
    if (status >= 0)
        return;
    // Lack of memory keeps its own error code; all other failures are reported as an invalid
    // parameter.
    ThrowZException(status == StatusMemoryError ? kNotEnoughMemory : kInvalidParameter, file, line);
}

// Gives the table index of a bit depth: 8, 16 and 32 become 0, 1 and 2. The caller has to handle
// -1 before using the result in a lookup.
int DepthIndex(int bits)
{
    return bits == 8 ? 0 : bits == 16 ? 1 : bits == 32 ? 2 : -1;
}

// Gives the index of the channel layout in the order grey, RGB, RGBA, which is the order of the
// table rows; -1 stands for any other type.
int LayoutIndex(int type)
{
    return type == GFL_GREY ? 0 : type == GFL_RGB ? 1 : type == GFL_RGBA ? 2 : -1;
}

// All four indices have to be 0, 1 or 2. Nothing is checked here, and a -1 can land on a valid but
// wrong row: grey 8 into 16-bit with layout -1 gives entry 2, the path for RGBA 8.
const CopyPath& FindCopyPath(int srcDepth, int srcLayout, int dstDepth, int dstLayout)
{
    // The indices are the digits of a base 3 number, source depth first. RGB 16 into RGBA 8 is ((1
    // x 3 + 1) x 3 + 0) x 3 + 2 = 38, the third row under RGB 16. Moving a row changes the
    // conversion it is found for.
    return kCopyPaths[((srcDepth * 3 + srcLayout) * 3 + dstDepth) * 3 + dstLayout];
}

const CopyPath& FindAlphaPath(int srcDepth, int dstDepth)
{
    // Same scheme with two digits: 16-bit alpha into float is 1 x 3 + 2 = 5. Both arguments have
    // to be in 0 to 2.
    return kAlphaPaths[srcDepth * 3 + dstDepth];
}

// The CopyRun holds plain pointers to these images, so this object has to outlive the run of the
// path.
CopyTemps::~CopyTemps()
{
    ImageFree(t2);
    ImageFree(t);
}

// Allocates what the path declares and enters it in the run. The run's size has to be set before
// the call, since the temporaries take their dimensions from it. On false the path must not be
// run: the run's temporary pointers have not been set.
bool CopyTemps::Allocate(const CopyPath& path, CopyRun& run)
{
    if (path.t != TL::None)
    {
        t = AllocateTemp(path.t, run.size, &run.tStep);
        if (!t)
            return false;
    }
    if (path.t2 != TL::None)
    {
        t2 = AllocateTemp(path.t2, run.size, &run.t2Step);
        if (!t2)
        {
            // A failed second allocation gives the first image back at once. The pointer is
            // cleared as well, or the destructor would free the same image again.
            ImageFree(t);
            t = nullptr;
            return false;
        }
    }
    // The run gets its pointers only after all allocations have succeeded. They are byte pointers,
    // which Tmp and Tmp2 cast to the sample type of the path.
    run.t = static_cast<uint8_t*>(t);
    run.t2 = static_cast<uint8_t*>(t2);
    return true;
}
}  // namespace zimage
