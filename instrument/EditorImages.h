#pragma once
// The editor's images, one line each: the name the code knows it by, its
// resource id and its file. The one list the editor, the Windows resource
// script and the native build's embedding all read (the script through the
// preprocessor, CMake by matching the lines), so keep each entry on one line.
#define TAMBLOR_EDITOR_IMAGES(IMAGE)                              \
  IMAGE(kKnobImage, 101, "resources/img/knob.png")                \
  IMAGE(kBackgroundImage, 102, "resources/img/background.png")    \
  IMAGE(kPadImage, 103, "resources/img/IContactControl_x2.png")   \
  IMAGE(kSwitchImage, 104, "resources/img/ISwitchControl_x2.png") \
  IMAGE(kHitLampImage, 105, "resources/img/waveform.png")         \
  IMAGE(kLearnImage, 106, "resources/img/learn.png")              \
  IMAGE(kClearImage, 107, "resources/img/clear.png")

#ifndef RC_INVOKED
#define TAMBLOR_IMAGE_ID(name, id, file) name = id,
enum EditorImage
{
  TAMBLOR_EDITOR_IMAGES(TAMBLOR_IMAGE_ID)
};
#undef TAMBLOR_IMAGE_ID

// Any thread. The file of an editor image, or null for an id not in the list.
inline const char* EditorImageName(int id)
{
#define TAMBLOR_IMAGE_NAME(name, id_, file) \
  if (id == id_)                            \
    return file;
  TAMBLOR_EDITOR_IMAGES(TAMBLOR_IMAGE_NAME)
#undef TAMBLOR_IMAGE_NAME
  return nullptr;
}
#endif
