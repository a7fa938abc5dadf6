#pragma once
// The edit gestures the host sees from the editor. Hosts record automation and
// undo between beginEdit and endEdit, so every value the editor sends lies
// inside exactly one gesture of its parameter, and every begin gets its end.
// A press opens a gesture that lasts until its release (or the loss of the
// mouse capture); a value sent outside it (double click, wheel, typed or
// chosen value) is framed by a gesture of its own.
class IAudioPlugin;

class IEditGesture
{
public:
  // Editor constructor.
  explicit IEditGesture(IAudioPlugin* plugin) : plugin(plugin) {}

  // GUI thread. Opens the press's gesture of paramIndex, ending any other
  // first; -1 (a control without parameter) opens none.
  void Begin(int paramIndex);
  // GUI thread. Ends the open gesture, if there is one.
  void End();
  // GUI thread. One value from a control to the plugin, inside a gesture of its parameter.
  void Send(int paramIndex, double normalized);
  // GUI thread. Parameter of the open gesture, or -1.
  int OpenParam() const { return openParam; }

private:
  IAudioPlugin* plugin;
  int openParam = -1;
};
