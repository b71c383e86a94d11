// The windowed client layer; drawing, sound and device input arrive here.
namespace qs::client {}
