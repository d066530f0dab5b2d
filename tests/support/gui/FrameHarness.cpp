#include "support/gui/FrameHarness.h"

#include <cairo.h>
#include <cstdlib>
#include <filesystem>

#include "gui/toolkit/BitmapResources.h"
#include "gui/toolkit/Toolkit.h"

namespace
{
class ToolkitEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { exitToolkit(); }
};

::testing::Environment* const toolkitEnvironment =
    ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::vector<uint8_t>*>(closure)->insert(
        static_cast<std::vector<uint8_t>*>(closure)->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}
} // namespace

void PrintTo(const CColor& c, std::ostream* os)
{
    *os << "rgba(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ", "
        << int(c.alpha) << ")";
}

bool colourNear(const CColor& a, const CColor& b, int tolerance)
{
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
}

std::vector<uint8_t> makeStripPng(const std::vector<CColor>& frameColours, int width,
                                  int frameHeight)
{
    const int height = frameHeight * static_cast<int>(frameColours.size());
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(s);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    for (size_t k = 0; k < frameColours.size(); ++k)
    {
        const CColor& c = frameColours[k];
        cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
        cairo_rectangle(cr, 0, static_cast<double>(k) * frameHeight, width, frameHeight);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    std::vector<uint8_t> png;
    cairo_surface_write_to_png_stream(s, appendPng, &png);
    cairo_surface_destroy(s);
    return png;
}

void registerStripResource(int32_t id, const std::vector<CColor>& frameColours, int width,
                           int frameHeight)
{
    const auto png = makeStripPng(frameColours, width, frameHeight);
    registerBitmapResource(id, png.data(), png.size());
}

void registerDrawnStrip(int32_t id, int width, int height, int frames,
                        const std::function<void(cairo_t*, int)>& paint)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height * frames);
    cairo_t* cr = cairo_create(s);
    for (int k = 0; k < frames; ++k)
    {
        cairo_save(cr);
        cairo_translate(cr, 0, k * height);
        paint(cr, k);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    std::vector<uint8_t> png;
    cairo_surface_write_to_png_stream(s, appendPng, &png);
    cairo_surface_destroy(s);
    registerBitmapResource(id, png.data(), png.size());
}

void RecordingListener::valueChanged(CControl* control)
{
    events.push_back({ListenerEvent::kValue, control->getTag(), control->getValue()});
}

void RecordingListener::controlBeginEdit(CControl* control)
{
    events.push_back({ListenerEvent::kBegin, control->getTag(), control->getValue()});
}

void RecordingListener::controlEndEdit(CControl* control)
{
    events.push_back({ListenerEvent::kEnd, control->getTag(), control->getValue()});
}

int RecordingListener::count(ListenerEvent::Kind kind) const
{
    int n = 0;
    for (const auto& e : events) n += e.kind == kind;
    return n;
}

FrameHarness::FrameHarness(int width, int height, CColor background)
    : frame_(makeOwned<CFrame>(CRect(0, 0, width, height)))
{
    frame_->setBackgroundColor(background);
}

CMouseEventResult FrameHarness::press(CCoord x, CCoord y, int32_t buttons)
{
    CPoint p(x, y);
    return frame_->onMouseDown(p, buttons);
}

CMouseEventResult FrameHarness::move(CCoord x, CCoord y, int32_t buttons)
{
    CPoint p(x, y);
    return frame_->onMouseMoved(p, buttons);
}

CMouseEventResult FrameHarness::release(CCoord x, CCoord y, int32_t buttons)
{
    CPoint p(x, y);
    return frame_->onMouseUp(p, buttons);
}

bool FrameHarness::wheel(CCoord x, CCoord y, float distance, CMouseWheelAxis axis, int32_t buttons)
{
    return frame_->onWheel(CPoint(x, y), axis, distance, buttons);
}

int32_t FrameHarness::keyDown(uint8_t virt, int32_t character, uint8_t modifier)
{
    VstKeyCode key{character, virt, modifier};
    return frame_->onKeyDown(key);
}

std::string FrameHarness::writePng(const std::string& name) const
{
    const std::filesystem::path dir(TS_GUI_IMAGE_DIR);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string path = (dir / (name + ".png")).string();
    return frame_->writePng(path) ? path : std::string();
}
