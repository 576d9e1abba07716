#pragma once

// The show is made for a 4:3 picture of 800 x 600 pixels. In a frame of any
// other size (a capture's --size, a player's window or display mode) the
// whole picture is drawn as large as fits, centred, with black bars at the
// sides (pillarbox, wider frames) or above and below (letterbox, taller
// frames); the projection stays the show's own, so nothing of the picture is
// cut off or stretched. The capture and the players box it with this code
// alone, so a player's frame shows what the capture's frame of that size does.

constexpr int showWidth = 800;
constexpr int showHeight = 600;

// Where the picture lies in a frame, in GL's window coordinates (from the
// bottom left).
struct PictureBox {
    int x = 0;
    int y = 0;
    int width = showWidth;
    int height = showHeight;
};

// The picture's box in a frame of `frameWidth` x `frameHeight` pixels.
PictureBox pictureBox(int frameWidth, int frameHeight);

// Sets GL up to draw the show into its box in a frame of `frameWidth` x
// `frameHeight`: the viewport, and line widths scaled with the picture
// (setPictureScale). Where the box leaves bars, the whole frame is cleared
// black once and the scissor box keeps every later clear and drawing inside
// the picture. A frame of the show's own size gets its viewport alone.
void drawPictureInFrame(int frameWidth, int frameHeight);

// Clears the bars beside the picture black again, leaving the clear colour
// and the scissor box as they were; nothing when the picture fills the
// frame. A frame shown by a buffer swap may leave the back buffer undefined,
// so a player calls it after every swap.
void clearBarsOfFrame(int frameWidth, int frameHeight);
