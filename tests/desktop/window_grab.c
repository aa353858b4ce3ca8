// Test-only: writes what an X window shows to a PNG file, so a windowed test
// can look at the game at the moment its log says something happened (the
// game's own --screenshot is taken at a fixed time and ends the run).
//   window_grab WINDOW_ID FILE.png
//   window_grab WINDOW_ID PREFIX COUNT MS   COUNT grabs MS apart, as PREFIX0.png ...
// (a burst keeps the pixels in memory and writes them at the end, so that
// a screen up for a tenth of a second is still caught).
// Expects a 24-bit TrueColor visual, as Xvfb's "-screen 0 WxHx24" has.
#define _DEFAULT_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

static unsigned char* grab(Display* display, Window window, int w, int h) {
  XImage* image = XGetImage(display, window, 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
  if (!image) return NULL;
  unsigned char* rgba = malloc((size_t)w * (size_t)h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned long p = XGetPixel(image, x, y);
      unsigned char* o = rgba + ((size_t)y * (size_t)w + (size_t)x) * 4;
      o[0] = (unsigned char)((p & image->red_mask) >> 16);
      o[1] = (unsigned char)((p & image->green_mask) >> 8);
      o[2] = (unsigned char)(p & image->blue_mask);
      o[3] = 255;
    }
  XDestroyImage(image);
  return rgba;
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    fprintf(stderr, "usage: window_grab WINDOW_ID FILE.png | window_grab WINDOW_ID PREFIX COUNT MS\n");
    return 64;
  }
  int count = argc == 5 ? atoi(argv[3]) : 1, ms = argc == 5 ? atoi(argv[4]) : 0;
  if (count < 1 || count > 200 || ms < 0) {
    fprintf(stderr, "window_grab: COUNT 1..200 and MS >= 0\n");
    return 64;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "window_grab: no X display\n");
    return 1;
  }
  Window window = (Window)strtoul(argv[1], NULL, 0);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) {
    fprintf(stderr, "window_grab: no window %s\n", argv[1]);
    return 1;
  }
  int w = attributes.width, h = attributes.height;
  unsigned char** shots = calloc((size_t)count, sizeof *shots);
  for (int i = 0; i < count; ++i) {
    if (i && ms) usleep((useconds_t)ms * 1000);
    shots[i] = grab(display, window, w, h);
  }
  XCloseDisplay(display);
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    char name[4096];
    if (argc == 5) snprintf(name, sizeof name, "%s%d.png", argv[2], i);
    else snprintf(name, sizeof name, "%s", argv[2]);
    if (!shots[i] || !stbi_write_png(name, w, h, 4, shots[i], w * 4)) {
      fprintf(stderr, "window_grab: %s not written\n", name);
      failed = 1;
    }
    free(shots[i]);
  }
  free(shots);
  return failed;
}
