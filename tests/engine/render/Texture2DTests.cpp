/*
 * Checks Texture2D from file bytes to pixels on the CPU and the GPU. Small PNGs are written with
 * stb_image_write, loaded through FromFile() or through ReadFile() and an ImageScratch, and
 * compared with known values or with stb_image's own decoding; GPU contents are checked by a
 * Blit() into a RenderTexture of the same size and a read back. Files store the top row first
 * while GetPixel() and read-backs count from the bottom, so comparisons with file data flip y.
 * Other cases cover damaged files, wrapping and filtering, the compact CPU copy of pictures with
 * few colours, and reuse of one texture for several pictures.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "RenderFixture.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/GraphicsError.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

using namespace Engine;
using ::testing::HasSubstr;

namespace {

class Texture2DTest : public RenderTest {};

// A 3x2 PNG whose top row (the file's first) is red, green, blue and bottom row white, black, grey.
std::filesystem::path WriteTestPng(const std::filesystem::path& dir) {
    // The colours all differ, so a swapped row, column or channel shows. The grey has alpha 128 to
    // prove that alpha is loaded and does not scale the colour.
    const uint8_t rows[2][3][4] = {
        {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}},
        {{255, 255, 255, 255}, {0, 0, 0, 255}, {128, 128, 128, 128}},
    };
    std::filesystem::path file = dir / "tiny.png";
    // stbi_write_png() returns 0 on failure, and its last argument is the row stride, 3 pixels of
    // 4 bytes. The check is an EXPECT because an ASSERT cannot be used in a function that returns
    // a value.
    EXPECT_NE(stbi_write_png(file.string().c_str(), 3, 2, 4, rows, 3 * 4), 0);
    return file;
}

TEST_F(Texture2DTest, LoadsAPngWithItsBottomRowFirst) {
    // The second argument makes the texture readable; without it GetPixel() throws.
    std::unique_ptr<Texture2D> tex = Texture2D::FromFile(WriteTestPng(TempDir()), true);
    ASSERT_EQ(tex->width(), 3);
    ASSERT_EQ(tex->height(), 2);
    EXPECT_EQ(tex->format(), TextureFormat::RGBA8);
    EXPECT_EQ(tex->name(), "tiny.png");
    EXPECT_EQ(tex->GetPixel(0, 0), Color::White());
    EXPECT_EQ(tex->GetPixel(2, 0), Color32(128, 128, 128, 128).ToColor());
    EXPECT_EQ(tex->GetPixel(0, 1), Color(1, 0, 0, 1));
    EXPECT_EQ(tex->GetPixel(2, 1), Color(0, 0, 1, 1));

    // On the GPU the same way up: a copy reads back bottom row first, like GetPixel.
    tex->SetFilterMode(FilterMode::Point);
    RenderTexture target(3, 2);
    Graphics::Blit(tex.get(), &target);
    std::vector<Color32> px = target.ReadPixels32();
    ASSERT_EQ(px.size(), 6u);
    // Pixel x of row y is at y * 3 + x, so px[0] starts the bottom row (white) and px[3] the top
    // row (red).
    EXPECT_EQ(px[0], Color32(255, 255, 255, 255));
    EXPECT_EQ(px[1], Color32(0, 0, 0, 255));
    EXPECT_EQ(px[3], Color32(255, 0, 0, 255));
    EXPECT_EQ(px[5], Color32(0, 0, 255, 255));
}

TEST_F(Texture2DTest, UnreadableTextureDrawsButRefusesCpuReads) {
    std::unique_ptr<Texture2D> tex = Texture2D::FromFile(WriteTestPng(TempDir()), false);
    EXPECT_FALSE(tex->isReadable());
    EXPECT_THROW(tex->GetPixel(0, 0), GraphicsError);
    EXPECT_THROW(tex->SetPixel(0, 0, Color::Black()), GraphicsError);
    tex->SetFilterMode(FilterMode::Point);
    RenderTexture target(3, 2);
    Graphics::Blit(tex.get(), &target);
    // Row 1 is the upper of the two rows, so its first pixel is the file's first one, red.
    EXPECT_EQ(target.ReadPixels32(Rect(0, 1, 1, 1)).at(0), Color32(255, 0, 0, 255));
}

TEST_F(Texture2DTest, MissingOrUndecodableFileNamesTheFile) {
    std::filesystem::path missing = TempDir() / "no-such-mask.png";
    try {
        Texture2D::FromFile(missing);
        FAIL() << "no error for a missing file";
    } catch (const GraphicsError& e) {
        EXPECT_THAT(e.what(), HasSubstr(missing.string()));
    }
    std::filesystem::path garbage = TempDir() / "not-an-image.png";
    // Closed at the end of the statement, so the text is on disk before the load.
    std::ofstream(garbage) << "this is not a PNG";
    try {
        Texture2D::FromFile(garbage);
        FAIL() << "no error for a file that is not an image";
    } catch (const GraphicsError& e) {
        EXPECT_THAT(e.what(), HasSubstr(garbage.string()));
    }
}

// Binary mode keeps the bytes as they are where text mode would translate line ends. A file that
// cannot be opened gives an empty string.
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The big-endian chunk length `length` written at byte `at`.
std::string WithLength(std::string png, size_t at, uint32_t length) {
    // Each cast keeps the low eight bits of its shift: 65536 becomes the bytes 0, 1, 0, 0.
    const char bytes[4] = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                           static_cast<char>(length >> 8), static_cast<char>(length)};
    // replace() rather than indexing: GCC 12 at -O3 sees a false overflow in the indexed writes.
    png.replace(at, 4, bytes, 4);
    return png;
}

// One way to damage a PNG. make() gets the path of a valid file and the path where it must leave
// the bad one, and reason is a part of the message that loading it has to give. The name becomes
// the end of the test's name, so it must be unique and hold only characters that googletest allows
// there.
struct BadPngCase {
    const char* name;
    std::function<void(const std::filesystem::path& good, const std::filesystem::path& file)> make;
    const char* reason;
};

// googletest finds this overload by the argument's namespace and prints the name for a failed
// case, instead of the struct's raw bytes.
void PrintTo(const BadPngCase& c, std::ostream* os) {
    *os << c.name;
}

class BadPng : public Texture2DTest, public ::testing::WithParamInterface<BadPngCase> {};

// The signature is 8 bytes, and IHDR takes 4 for its length, 4 for its type, 13 of data and 4 of
// CRC, 25 in all. The next chunk's length field is thus at byte 33, the offset that the expected
// messages name.
constexpr size_t IdatAt = 8 + 25;  // after the signature and IHDR

TEST_P(BadPng, IsRefusedNamingTheFileAndTheFault) {
    const std::filesystem::path good = WriteTestPng(TempDir());
    const std::filesystem::path file = TempDir() / "bad.png";
    GetParam().make(good, file);
    try {
        Texture2D::FromFile(file);
        FAIL() << "no error";
    } catch (const GraphicsError& e) {
        EXPECT_THAT(e.what(), HasSubstr(file.string()));
        EXPECT_THAT(e.what(), HasSubstr(GetParam().reason));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadPng,
    ::testing::Values(
        BadPngCase{"IdatLengthOf2To31",
                   [](const auto& good, const auto& file) {
                       // 0x80000000 is 2147483648, one more than the largest length that PNG
                       // allows. A chunk's CRC covers its type and data but not its length, so the
                       // length is the only fault in the file.
                       std::ofstream(file, std::ios::binary) << WithLength(ReadBytes(good), IdatAt, 0x80000000u);
                   },
                   "chunk \"IDAT\" at byte 33 has length 2147483648, past the PNG limit"},
        BadPngCase{"AncillaryLengthOfAllOnes",
                   [](const auto& good, const auto& file) {
                       std::string png = ReadBytes(good);
                       // Puts only a chunk's length and type in front of IDAT. The count of 8 is
                       // given explicitly for the raw bytes. A reader may skip an ancillary chunk
                       // such as tEXt, so this proves that lengths are checked for skipped chunks
                       // as well.
                       png.insert(IdatAt, std::string("\xff\xff\xff\xfftEXt", 8));
                       std::ofstream(file, std::ios::binary) << png;
                   },
                   "chunk \"tEXt\" at byte 33 has length 4294967295"},
        BadPngCase{"IdatLongerThanTheFile",
                   [](const auto& good, const auto& file) {
                       // The largest length that PNG allows, so it passes the limit tested above
                       // and has to be caught by comparing it with the bytes left in the file.
                       std::ofstream(file, std::ios::binary) << WithLength(ReadBytes(good), IdatAt, 0x7FFFFFFFu);
                   },
                   "chunk \"IDAT\" at byte 33 has length 2147483647, past the end of the file"},
        BadPngCase{"HugeSides",
                   [](const auto& good, const auto& file) {
                       // IHDR's width, then its height, right after its length and type.
                       std::string png = WithLength(WithLength(ReadBytes(good), 16, 65536), 20, 65536);
                       // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so a check on a
                       // 32-bit product would let these sides through. The limit therefore has to
                       // hold for each side.
                       std::ofstream(file, std::ios::binary) << png;
                   },
                   "65536 x 65536 pixels, past the limit of 16384 a side"},
        BadPngCase{"Folder", [](const auto&, const auto& file) { std::filesystem::create_directory(file); },
                   "not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

// Empty IDAT chunks are legal and hold no data; the decoder copied from a null buffer for an empty first
// one (undefined behaviour that the sanitizer build stops on).
TEST_F(Texture2DTest, EmptyImageDataChunksDecodeToTheSamePicture) {
    const std::filesystem::path good = WriteTestPng(TempDir());
    // A whole chunk without data: 4 bytes of length (zero), 4 of type and 4 of CRC. The size of 12
    // must be passed, because the leading zero bytes would otherwise end the string at once.
    const std::string emptyIdat("\0\0\0\0IDAT\x35\xaf\x06\x1e", 12);
    std::string png = ReadBytes(good);
    // Two in a row, so the real data is preceded both by an empty first chunk and by an empty one
    // that follows another.
    png.insert(IdatAt, emptyIdat + emptyIdat);
    const std::filesystem::path file = TempDir() / "empty-idat.png";
    std::ofstream(file, std::ios::binary) << png;

    const std::unique_ptr<Texture2D> expected = Texture2D::FromFile(good, true);
    const std::unique_ptr<Texture2D> tex = Texture2D::FromFile(file, true);
    ASSERT_EQ(tex->width(), 3);
    ASSERT_EQ(tex->height(), 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(tex->GetPixel(x, y), expected->GetPixel(x, y)) << x << "," << y;
        }
    }
}

// The general decoder's reading of `file`, bottom row first (our row order), as RGBA.
std::vector<Color32> DecodedByStb(const std::filesystem::path& file, int& w, int& h) {
    const std::string png = ReadBytes(file);
    int channels = 0;
    // The last argument asks for four channels, so RGB files come back with alpha 255 and all
    // callers can compare RGBA.
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()),
                                            &w, &h, &channels, 4);
    EXPECT_NE(pixels, nullptr) << file;
    std::vector<Color32> texels;
    // Walks the decoder's rows from last to first to get the bottom row first. A failed decode
    // skips the loop and leaves the result empty.
    for (int y = h - 1; pixels != nullptr && y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const stbi_uc* p = pixels + (static_cast<size_t>(y) * w + x) * 4;
            texels.emplace_back(p[0], p[1], p[2], p[3]);
        }
    }
    stbi_image_free(pixels);
    return texels;
}

// Every texel FromFile gives equals the general decoder's; `file` is named in the first difference.
void ExpectDecodedLikeStb(const std::filesystem::path& file) {
    int w = 0;
    int h = 0;
    const std::vector<Color32> expected = DecodedByStb(file, w, h);
    // Readable but not uploaded: only the CPU texels are compared, so no GL texture is needed
    // here.
    const std::unique_ptr<Texture2D> tex = Texture2D::FromFile(file, true, false);
    ASSERT_EQ(tex->width(), w) << file;
    ASSERT_EQ(tex->height(), h) << file;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // GetPixel() gives floats, so the colour is turned back into bytes to compare exactly
            // what the file held.
            const Color32 got = Color32::FromColor(tex->GetPixel(x, y));
            const Color32& want = expected[static_cast<size_t>(y) * w + x];
            ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b && got.a == want.a)
                << file << " texel " << x << "," << y;
        }
    }
    // Read into kept buffers too: one scratch for every file, whatever sizes came before.
    static ImageScratch scratch;
    Texture2D::ReadFile(file, scratch);
    ASSERT_EQ(scratch.width(), w) << file;
    ASSERT_EQ(scratch.height(), h) << file;
    const std::span<const uint8_t> texels = scratch.Pixels();
    // The span has to cover just this picture, even when the scratch still owns a larger buffer
    // from an earlier file.
    ASSERT_EQ(texels.size(), expected.size() * 4);
    for (size_t i = 0; i < expected.size(); ++i) {
        const Color32& want = expected[i];
        ASSERT_TRUE(texels[i * 4] == want.r && texels[i * 4 + 1] == want.g && texels[i * 4 + 2] == want.b &&
                    texels[i * 4 + 3] == want.a)
            << file << " scratch texel " << i % w << "," << i / w;
    }
}

// Plain RGBA PNGs are unfiltered by our own reader, the rest by the general decoder: both must give the very
// texels the general decoder gives, for each of the five row filters (forced in turn) and for RGB files.
TEST_F(Texture2DTest, EveryRowFilterDecodesToTheGeneralDecodersTexels) {
    // An odd width makes an RGB row 37 * 3 = 111 bytes, not a multiple of four, so a reader that
    // pads or aligns rows goes wrong.
    constexpr int W = 37;
    constexpr int H = 23;
    // A fixed start gives the same noise in each run, so a failure can be repeated.
    uint32_t state = 12345;
    std::vector<uint8_t> rgba(static_cast<size_t>(W) * H * 4);
    for (size_t i = 0; i < rgba.size(); ++i) {
        // The top four bits add 0 to 15 to a gradient that reaches 36 * 7 = 252. The sum can be
        // 267, which is stored as 11, and that is the wrap the filters have to handle.
        state = state * 1664525u + 1013904223u;
        // Noise over a gradient: neighbours differ by small and large steps, which every filter predicts
        // differently (and wraps past 255).
        rgba[i] = static_cast<uint8_t>((i / 4 % W) * 7 + (state >> 28));
    }
    // The same picture without each fourth byte, its alpha, for the files with three channels.
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < rgba.size(); ++i) {
        if (i % 4 != 3) {
            rgb.push_back(rgba[i]);
        }
    }
    // The forced filter is a global of stb_image_write, shared by the whole executable, so its
    // value is kept here and put back after the loop.
    const int saved = stbi_write_force_png_filter;
    // PNG numbers its row filters 0 to 4: none, sub, up, average and Paeth.
    for (int filter = 0; filter <= 4; ++filter) {
        stbi_write_force_png_filter = filter;
        for (int comps : {4, 3}) {
            const std::filesystem::path file =
                TempDir() / ("filter" + std::to_string(filter) + "-" + std::to_string(comps) + ".png");
            ASSERT_NE(stbi_write_png(file.string().c_str(), W, H, comps, comps == 4 ? rgba.data() : rgb.data(), W * comps),
                      0);
            // An ASSERT inside the helper leaves only the helper, so the loop goes on and each
            // failing filter reports its own file.
            ExpectDecodedLikeStb(file);
        }
    }
    stbi_write_force_png_filter = saved;
}

// Real pictures, as the painting tools write them (a few: each is large).
TEST_F(Texture2DTest, ThePaintingsPicturesDecodeToTheGeneralDecodersTexels) {
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(PD_ASSETS_DIR) / "paintings")) {
        folders.push_back(entry.path());
    }
    // A directory is listed in no particular order; sorting makes each run take the same three
    // folders.
    std::sort(folders.begin(), folders.end());
    // The minimum keeps resize() from adding empty paths when there are fewer than three folders.
    folders.resize(std::min<size_t>(folders.size(), 3));
    size_t pictures = 0;
    for (const std::filesystem::path& folder : folders) {
        for (const char* name : {"mask.png", "outline.png", "effect.png"}) {
            if (std::filesystem::exists(folder / name)) {
                ExpectDecodedLikeStb(folder / name);
                ++pictures;
            }
        }
    }
    // Missing pictures are skipped above, so without this minimum the test could pass having
    // compared nothing.
    EXPECT_GE(pictures, 6u);
}

TEST_F(Texture2DTest, SetPixelsChecksTheCount) {
    Texture2D tex(2, 2);
    // A 2 x 2 texture needs exactly four colours.
    std::vector<Color> three(3, Color::White());
    EXPECT_THROW(tex.SetPixels(three), GraphicsError);
}

// A 4x4 float texture whose red channel is the column index and green the row index.
std::unique_ptr<Texture2D> IndexTexture(TextureFormat format, TextureWrapMode wrap) {
    auto tex = std::make_unique<Texture2D>(4, 4, format, true);
    std::vector<Color> pixels;
    // The texel in column 2 of row 3 holds red 2 and green 3, so a filtered colour reads directly
    // as a position in the texture. Values up to 3 need a float format; an 8-bit one cannot hold
    // them.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            pixels.emplace_back(static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f);
        }
    }
    tex->SetPixels(pixels);
    tex->SetWrapMode(wrap);
    tex->SetFilterMode(FilterMode::Bilinear);
    tex->Apply();
    return tex;
}

struct BilinearCase {
    const char* what;
    TextureWrapMode wrap;
    float u, v;
    float r, g;  // expected column and row coordinates
};

// The expected position is u * 4 - 0.5, as texel centres lie half a texel in: 0.3125 gives 0.75.
// Positions outside 0 to 3 wrap before they are mixed. For u = -0.25 the position is -1.5, halfway
// between columns -2 and -1: repeat makes them 2 and 3, so 2.5; clamp makes both 0; mirror makes
// them 1 and 0, so 0.5.
const BilinearCase BilinearCases[] = {
    {"first texel centre", TextureWrapMode::Clamp, 0.125f, 0.125f, 0.0f, 0.0f},
    {"last texel centre", TextureWrapMode::Clamp, 0.875f, 0.875f, 3.0f, 3.0f},
    {"inner texel centre", TextureWrapMode::Repeat, 0.375f, 0.625f, 1.0f, 2.0f},
    {"midpoint between centres", TextureWrapMode::Clamp, 0.25f, 0.5f, 0.5f, 1.5f},
    {"quarter of the way", TextureWrapMode::Clamp, 0.3125f, 0.125f, 0.75f, 0.0f},
    {"repeat below 0", TextureWrapMode::Repeat, -0.25f, 0.125f, 2.5f, 0.0f},
    {"clamp below 0", TextureWrapMode::Clamp, -0.25f, 0.125f, 0.0f, 0.0f},
    {"mirror below 0", TextureWrapMode::Mirror, -0.25f, 0.125f, 0.5f, 0.0f},
    {"repeat above 1", TextureWrapMode::Repeat, 1.25f, 0.125f, 0.5f, 0.0f},
    {"clamp above 1", TextureWrapMode::Clamp, 1.25f, 0.125f, 3.0f, 0.0f},
    {"mirror above 1", TextureWrapMode::Mirror, 1.25f, 0.125f, 2.5f, 0.0f},
    {"repeat in v", TextureWrapMode::Repeat, 0.125f, 1.25f, 0.0f, 0.5f},
    {"mirror in v", TextureWrapMode::Mirror, 0.125f, -0.25f, 0.0f, 0.5f},
};

TEST_F(Texture2DTest, GetPixelBilinearTable) {
    for (const BilinearCase& c : BilinearCases) {
        auto tex = IndexTexture(TextureFormat::RGBA32F, c.wrap);
        Color p = tex->GetPixelBilinear(c.u, c.v);
        // The positions and weights are exact binary fractions, so the CPU result needs no wider
        // tolerance than float rounding.
        EXPECT_FLOAT_EQ(p.r, c.r) << c.what;
        EXPECT_FLOAT_EQ(p.g, c.g) << c.what;
        EXPECT_FLOAT_EQ(p.a, 1.0f) << c.what;
    }
}

TEST_F(Texture2DTest, GetPixelWrapsIndicesLikeTheSampler) {
    auto repeat = IndexTexture(TextureFormat::RGBA32F, TextureWrapMode::Repeat);
    auto clamp = IndexTexture(TextureFormat::RGBA32F, TextureWrapMode::Clamp);
    auto mirror = IndexTexture(TextureFormat::RGBA32F, TextureWrapMode::Mirror);
    // Column -1 and row 5 lie outside the 4 x 4 texture. Repeat takes them modulo 4, giving 3 and
    // 1; clamp stops at the edges, 0 and 3; mirror runs 0 1 2 3 3 2 1 0, so -1 is 0 and 5 is 2.
    EXPECT_EQ(repeat->GetPixel(-1, 5).r, 3.0f);
    EXPECT_EQ(repeat->GetPixel(-1, 5).g, 1.0f);
    EXPECT_EQ(clamp->GetPixel(-1, 5).r, 0.0f);
    EXPECT_EQ(clamp->GetPixel(-1, 5).g, 3.0f);
    EXPECT_EQ(mirror->GetPixel(-1, 5).r, 0.0f);
    EXPECT_EQ(mirror->GetPixel(-1, 5).g, 2.0f);
}

// The CPU lookup and the GPU sampler agree on the same texture, so game code reading a mask on the CPU
// sees what its shaders see.
TEST_F(Texture2DTest, GetPixelBilinearAgreesWithTheGpuSampler) {
    // The formats are tried in the order given and None means that none fits. Two searches are
    // needed, since a format that can be sampled is not necessarily one that can be drawn to and
    // read back.
    TextureFormat sampled =
        GraphicsDevice::FirstSupported({TextureFormat::RGBA32F, TextureFormat::RGBA16F}, FormatUsage::Sample);
    TextureFormat target = GraphicsDevice::FirstSupported({TextureFormat::RGBA32F, TextureFormat::RGBA16F},
                                                          FormatUsage::Render | FormatUsage::ReadBack);
    if (sampled == TextureFormat::None || target == TextureFormat::None) {
        GTEST_SKIP() << "no filterable float texture with a float target here";
    }
    // One pixel is enough: the shader samples at the point given in _SampleUV, so each draw
    // answers one case.
    RenderTexture out(1, 1, 0, target);
    Material sample(Shader::Find("Test/SampleAt"));
    sample.SetColor("_Tint", Color::White());
    for (const BilinearCase& c : BilinearCases) {
        auto tex = IndexTexture(sampled, c.wrap);
        // The material is given a plain pointer, so the texture has to live until the draw below
        // is done.
        sample.SetTexture("_SampleTex", tex.get());
        sample.SetVector("_SampleUV", glm::vec4(c.u, c.v, 0, 0));
        Graphics::Blit(nullptr, &out, &sample);
        Color gpu = out.ReadPixels().at(0);
        // With weights in steps of 1/256, a mix across the full range of 3 can be off by about 3 /
        // 256 = 0.012, which the tolerance of 0.02 covers.
        Color cpu = tex->GetPixelBilinear(c.u, c.v);
        // GPUs filter with fixed-point weights (llvmpipe: 8 bits), over a 0..3 range here.
        EXPECT_NEAR(gpu.r, cpu.r, 0.02) << c.what;
        EXPECT_NEAR(gpu.g, cpu.g, 0.02) << c.what;
    }
}

// A readable 8-bit picture of few colours keeps a quarter of its CPU copy once uploaded; reads, the GPU
// copy, a second upload (from the compact copy, in bands of rows) and a later write all see the same
// pixels. The picture is tall enough for several bands, and its colours shift by row.
TEST_F(Texture2DTest, AFewColourPictureKeepsACompactCopyThatReadsTheSame) {
    struct Case {
        int colors;
        bool compact;
    };
    // A quarter of RGBA is one byte a texel, which can tell 256 colours apart. The cases sit on
    // both sides of that limit: 256 must still compact and 257 must stay at full size.
    const Case cases[] = {{7, true}, {256, true}, {257, false}};
    constexpr int W = 512;
    constexpr int H = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colors);
        std::vector<Color32> expected(static_cast<size_t>(W) * H);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const int k = (x / 2 + y) % c.colors;  // every colour in each row, in runs of two
                // Up to k = 255 the red alone tells the colours apart. For 256 the red wraps to 0
                // like that of k = 0, but green 128 and alpha 0 keep it a colour of its own.
                expected[static_cast<size_t>(y) * W + x] =
                    Color32(static_cast<uint8_t>(k), static_cast<uint8_t>(k / 2), 40, k == 256 ? 0 : 255);
            }
        }
        Texture2D tex(W, H);
        tex.SetPixels32(expected);
        tex.SetFilterMode(FilterMode::Point);
        tex.Apply();
        const size_t full = expected.size() * 4;
        if (c.compact) {
            // The full copy is 512 * 300 * 4 = 614400 bytes and a quarter of it 153600. The extra
            // 2048 leaves room for a table of 256 colours of 4 bytes, which is 1024.
            EXPECT_LT(tex.CpuCopyBytes(), full / 4 + 2048);
        } else {
            EXPECT_EQ(tex.CpuCopyBytes(), full);
        }
        // Captures by reference, so after the write further down it compares with the changed
        // picture. It stops at the first difference instead of reporting up to 153600 of them.
        const auto cpuMatches = [&] {
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    if (tex.GetPixel(x, y) != expected[static_cast<size_t>(y) * W + x].ToColor()) {
                        return ::testing::AssertionFailure() << "texel " << x << ", " << y;
                    }
                }
            }
            return ::testing::AssertionSuccess();
        };
        const auto gpuMatches = [&] {
            // Target and texture have the same size and the filter is Point, so each pixel is one
            // texel and the comparison can be exact.
            RenderTexture target(W, H);
            Graphics::Blit(&tex, &target);
            std::vector<Color32> px = target.ReadPixels32();
            for (size_t i = 0; i < px.size(); ++i) {
                if (px[i] != expected[i]) {
                    return ::testing::AssertionFailure() << "pixel " << i % W << ", " << i / W;
                }
            }
            return ::testing::AssertionSuccess();
        };
        EXPECT_TRUE(cpuMatches());
        EXPECT_TRUE(gpuMatches());
        // Taken before the second upload to show that sending the pixels again leaves the CPU copy
        // as it was.
        const Color bilinear = tex.GetPixelBilinear(0.3f, 0.7f);
        tex.Apply();  // sent again, from what the CPU keeps
        EXPECT_TRUE(gpuMatches());
        EXPECT_EQ(tex.GetPixelBilinear(0.3f, 0.7f), bilinear);

        // The expected picture changes along with the texture. No other texel has this colour, so
        // the 256-colour picture now has 257, more than one byte can index, and the write must
        // still keep the other texels intact.
        expected[static_cast<size_t>(5) * W + 9] = Color32(1, 2, 3, 4);
        tex.SetPixel(9, 5, Color32(1, 2, 3, 4).ToColor());
        tex.Apply();
        EXPECT_TRUE(cpuMatches());
        EXPECT_TRUE(gpuMatches());
    }
}

TEST_F(Texture2DTest, AFewColourPictureWaitingForItsUploadIsCompactAndGoesUpWhole) {
    // 5 colours in a 40x30 picture: a line drawing's kind.
    constexpr int W = 40;
    constexpr int H = 30;
    std::vector<uint8_t> rgba(static_cast<size_t>(W) * H * 4);
    for (size_t i = 0; i < rgba.size() / 4; ++i) {
        // Runs of three pixels step through five colours, with alpha from 0 to 240. The fully
        // transparent colour still has blue 200, which has to come back unchanged.
        const uint8_t k = static_cast<uint8_t>((i / 3) % 5);
        rgba[i * 4 + 0] = static_cast<uint8_t>(k * 40);
        rgba[i * 4 + 1] = 10;
        rgba[i * 4 + 2] = static_cast<uint8_t>(200 - k);
        rgba[i * 4 + 3] = static_cast<uint8_t>(k * 60);
    }
    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "few_colours.png";
    ASSERT_NE(stbi_write_png(file.string().c_str(), W, H, 4, rgba.data(), W * 4), 0);
    const size_t full = rgba.size();

    // Not readable, but its pixels have not been sent yet, so the CPU copy has to stay until
    // Apply(). The copy may take 4800 / 4 = 1200 bytes, and the 64 more leave room for five
    // colours of 4 bytes.
    auto waiting = Texture2D::FromFile(file, /*readable=*/false, /*upload=*/false);
    EXPECT_LT(waiting->CpuCopyBytes(), full / 4 + 64);
    auto atOnce = Texture2D::FromFile(file, /*readable=*/false, /*upload=*/true);
    // Once uploaded, a texture that is not readable keeps no pixels on the CPU.
    EXPECT_EQ(atOnce->CpuCopyBytes(), 0u);
    waiting->Apply();
    EXPECT_EQ(waiting->CpuCopyBytes(), 0u) << "the compact copy goes with the upload";

    // Both ways must end in the same GPU picture: sent later from the compact copy, or at once
    // while loading.
    for (Texture2D* tex : {waiting.get(), atOnce.get()}) {
        tex->SetFilterMode(FilterMode::Point);
        RenderTexture target(W, H);
        Graphics::Blit(tex, &target);
        const std::vector<Color32> px = target.ReadPixels32();
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                // Row y of the read-back is row 29 - y of the data, so the bottom row 0 is
                // compared with the file's last row.
                const uint8_t* want = &rgba[(static_cast<size_t>(H - 1 - y) * W + x) * 4];  // file rows top first
                const Color32 got = px[static_cast<size_t>(y) * W + x];
                ASSERT_TRUE(got.r == want[0] && got.g == want[1] && got.b == want[2] && got.a == want[3])
                    << x << ", " << y;
            }
        }
    }
}

// Pictures of one size written in turn into one texture: each time it holds the new picture, on the CPU
// (readable) and on the GPU, in the GL object it had, whether the picture compacts or not.
TEST_F(Texture2DTest, ATextureTakesAnotherPictureOfItsSizeInItsOwnStorage) {
    constexpr int W = 24;
    constexpr int H = 16;
    // A few colours (a mask's kind) and noise (too many colours for a compact copy), two of each.
    const auto picture = [&](int seed, bool fewColours) {
        std::vector<uint8_t> rgba(static_cast<size_t>(W) * H * 4);
        uint32_t state = static_cast<uint32_t>(seed) * 7919u + 1u;
        for (size_t i = 0; i < rgba.size(); ++i) {
            state = state * 1664525u + 1013904223u;
            // i / 4 is the same for the four bytes of a pixel, so the first kind gives runs of
            // five pixels in three greys, shifted by the seed. The second takes the generator's
            // top byte for each channel.
            rgba[i] = fewColours ? static_cast<uint8_t>(((i / 4 + seed) / 5 % 3) * 90 + seed) : static_cast<uint8_t>(state >> 24);
        }
        return rgba;
    };
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 4; ++i) {
        // Even pictures have few colours and odd ones are noise, so the texture goes from compact
        // to full size and back again.
        pictures.push_back(picture(i, /*fewColours=*/i % 2 == 0));
        files.push_back(TempDir() / ("take" + std::to_string(i) + ".png"));
        ASSERT_NE(stbi_write_png(files.back().string().c_str(), W, H, 4, pictures.back().data(), W * 4), 0);
    }
    const auto texelsMatch = [&](const std::vector<Color32>& got, const std::vector<uint8_t>& rgba) {
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const uint8_t* want = &rgba[(static_cast<size_t>(H - 1 - y) * W + x) * 4];  // file rows top first
                const Color32 c = got[static_cast<size_t>(y) * W + x];
                if (c.r != want[0] || c.g != want[1] || c.b != want[2] || c.a != want[3]) {
                    return false;
                }
            }
        }
        return true;
    };
    struct Kind {
        bool readable;
        bool upload;
    };
    // Covers each mix of readable and uploaded, because these decide whether the pixels live on
    // the CPU, on the GPU or on both.
    for (const Kind kind : {Kind{true, false}, Kind{true, true}, Kind{false, false}, Kind{false, true}}) {
        SCOPED_TRACE(std::string(kind.readable ? "readable" : "not readable") + (kind.upload ? ", uploaded" : ""));
        // The same scratch serves all four files, so pixels left over from the previous picture
        // would show up in the comparison.
        ImageScratch scratch;
        Texture2D::ReadFile(files[0], scratch);
        std::unique_ptr<Texture2D> tex = Texture2D::FromScratch(scratch, kind.readable, kind.upload);
        tex->SetFilterMode(FilterMode::Point);
        const unsigned handle = tex->NativeHandle();
        // Each new picture must get a new id although the GL handle stays, so code that caches by
        // texture can tell that the contents changed.
        uint64_t picture = tex->PictureId();
        for (size_t i = 1; i < files.size(); ++i) {
            Texture2D::ReadFile(files[i], scratch);
            ASSERT_TRUE(tex->CanTake(scratch));
            tex->TakePixels(scratch, kind.upload);
            EXPECT_NE(tex->PictureId(), picture);
            picture = tex->PictureId();
            // Only readable textures allow CPU reads.
            if (kind.readable) {
                EXPECT_TRUE(texelsMatch(tex->GetPixels32(), pictures[i])) << "CPU copy after picture " << i;
            }
            EXPECT_EQ(tex->NativeHandle(), handle) << "the same GL object";
            // There is no Apply() before this draw: when upload is false, the draw itself has to
            // bring the waiting pixels to the GPU.
            RenderTexture target(W, H);
            Graphics::Blit(tex.get(), &target);
            EXPECT_TRUE(texelsMatch(target.ReadPixels32(), pictures[i])) << "GPU copy after picture " << i;
        }
        // A readable one parked without its GL object goes up again, whole, on its next use.
        tex->DropGpuCopy();
        RenderTexture target(W, H);
        Graphics::Blit(tex.get(), &target);
        EXPECT_TRUE(texelsMatch(target.ReadPixels32(), pictures.back())) << "GPU copy after the drop";
        // The draw has sent all waiting pixels, so by now only a readable texture still holds a
        // CPU copy.
        EXPECT_EQ(tex->CpuCopyBytes() > 0, kind.readable);
    }

    // Another size, or float texels, cannot be taken in.
    ImageScratch scratch;
    Texture2D::ReadFile(files[1], scratch);
    // One column too many, and the right size with another texel format: each alone must be enough
    // to refuse.
    Texture2D wider(W + 1, H);
    Texture2D floats(W, H, TextureFormat::RGBA32F);
    for (Texture2D* tex : {&wider, &floats}) {
        EXPECT_FALSE(tex->CanTake(scratch));
        // TakePixels() checks for itself, so a caller that did not ask CanTake() gets an error and
        // not a damaged texture.
        EXPECT_THROW(tex->TakePixels(scratch, false), GraphicsError);
    }
}

TEST_F(Texture2DTest, BuiltinTexturesAreWhiteAndBlack) {
    EXPECT_EQ(Texture2D::whiteTexture().GetPixel(0, 0), Color::White());
    EXPECT_EQ(Texture2D::blackTexture().GetPixel(0, 0), Color::Black());
    RenderTexture target(2, 2);
    Graphics::Blit(&Texture2D::blackTexture(), &target);
    // Reads the corner furthest from the origin, so the texture must have filled the whole target.
    // Alpha is 255: the built-in black is opaque, not transparent.
    EXPECT_EQ(target.ReadPixels32(Rect(1, 1, 1, 1)).at(0), Color32(0, 0, 0, 255));
}

}  // namespace
