// frame_scene.h — the two play frames the frame benchmarks measure, set up on the game's real
// surfaces with its real pictures (dummy video driver), and put back before every measured frame.
//
//   typical  level 4 in mid-game: 8 henchmen on the track, 500 live particles, 60 % claimed,
//            the marker standing on the track
//   worst    10000 live particles, 8 henchmen, and the frame whose step closes a trail down
//            column 160 of an empty field: the claim fills both sides (37842 and 37604 pixels)
//
// Both run one frame of play as the main loop does after its poll: update(), then Render().

#ifndef PAX_FRAME_SCENE_H
#define PAX_FRAME_SCENE_H

enum SceneKind { SCENE_TYPICAL, SCENE_WORST };

// Opens the display, loads every picture from the ready folder (PAX_DATA_DIR, else the build's)
// and builds the scene once; false with a message on standard error when that fails.
bool prepareScene(SceneKind kind);
// Puts every value a frame changes back to the scene's state.
void restoreScene();
// One frame of play: update() and Render(). Kept out of line so that callgrind can count it.
void playFrame();
// Checks that the last frame did what the scene is for; a line on standard error when not.
bool sceneFrameAsExpected(SceneKind kind);

#endif
