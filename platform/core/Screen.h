#pragma once
// Size of the render target in pixels (origin bottom-left).
namespace engine {

class Screen {
public:
    static int width() { return s_width; }
    static int height() { return s_height; }
    static void setSize(int w, int h) {
        s_width = w > 0 ? w : 1;
        s_height = h > 0 ? h : 1;
    }

private:
    static inline int s_width = 540;
    static inline int s_height = 960;
};

}  // namespace engine
