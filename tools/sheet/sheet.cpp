// tools/sheet — the sheet tools' window, engine start, content reading and PNG writing.
// Depends on: sheet.h, the engine, libpng.
#include "sheet.h"

#include <png.h>

#include <algorithm>
#include <cstdio>

#include "core/settings.h"
#include "platform/gfx/gfx.h"
#include "platform/os/os.h"
#include "render/device.h"
#include "scene/engine.h"

namespace {

// The three arguments are ignored: the device always takes the OS window and CFG_Width ×
// CFG_Height.
gfx::Device* SheetFactory(int, int, bool)
{
    return gfx::GFX_CreateGlDevice(os::OS_NativeWindow(), CFG_Width, CFG_Height, true);
}

intptr_t Proc(uint32_t msg, uintptr_t w, intptr_t l) { return os::OS_DefWindowProc(msg, w, l); }

} // namespace

bool SHEET_Open(const char* tool, const char* title)
{
    // The backend has to be chosen before the window is created.
    os::OS_UseBackend(os::BACKEND_SDL);
    if (!os::OS_CreateWindow(title, Proc)) {
        fprintf(stderr, "%s: no window: %s\n", tool, os::OS_LastError().c_str());
        return false;
    }
    os::OS_SetClientSize(CFG_Width, CFG_Height);
    // The factory is registered before ENG_Start so that the engine builds its device through
    // SheetFactory.
    DEV_SetFactory(SheetFactory);
    if (!ENG_Start()) {
        fprintf(stderr, "%s: no GL device: %s\n", tool, gfx::GFX_LastError());
        return false;
    }
    return true;
}

bool SHEET_ReadFile(const std::string& path, std::vector<uint8_t>* out)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    // *out is cleared only once the file has opened, so a missing file leaves it untouched.
    out->clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    // A read error returns false even though *out keeps the bytes read so far.
    const bool ok = !ferror(f);
    fclose(f);
    return ok;
}

std::vector<std::string> SHEET_Entries(const std::string& dir, const char* prefix)
{
    std::vector<std::string> out;
    for (const std::string& n : os::OS_ListDir(dir, nullptr))
        if (n.rfind(prefix, 0) == 0 && n.find('.') == std::string::npos) out.push_back(n);
    std::sort(out.begin(), out.end());
    return out;
}

bool SHEET_WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h)
{
    // Bad sizes are rejected before fopen, so no file is created for them.
    if (w <= 0 || h <= 0 || rgba.size() < (size_t)w * h * 4) return false;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng long-jumps back here on any write error. This branch also runs when the info struct
    // could not be made, and it deletes the partial file.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        remove(path.c_str());
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row((size_t)w * 3);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++)
            for (int k = 0; k < 3; k++) row[(size_t)x * 3 + k] = rgba[((size_t)y * w + x) * 4 + k];
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // A failing close also deletes the file.
    if (fclose(f) != 0) {
        remove(path.c_str());
        return false;
    }
    return true;
}
