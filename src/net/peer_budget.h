// Counts what one connection sends in the current second against its limits. Seconds in which
// something was dropped are strikes; a clean second clears them, so a short burst costs a few
// messages while a peer that keeps flooding is found out.
#pragma once

namespace qs::net {

class PeerBudget {
public:
    // Starts the frame's receiving at `now` (real seconds) with these limits (0: no limit).
    void Begin(double now, int messagesPerSecond, int commandsPerSecond) {
        if (now - _windowStart >= 1.0) {
            _strikes = _droppedInWindow ? _strikes + 1 : 0;
            _windowStart = now;
            _messages = _commands = _droppedInWindow = 0;
        }
        _messageLimit = messagesPerSecond;
        _commandLimit = commandsPerSecond;
    }
    bool TakeMessage() { return Take(_messages, _messageLimit); }
    bool TakeCommand() { return Take(_commands, _commandLimit); }
    int messageLimit() const { return _messageLimit; }
    int commandLimit() const { return _commandLimit; }
    // Whole seconds in a row in which something was dropped (the current one not counted).
    int strikes() const { return _strikes; }

private:
    bool Take(int& count, int limit) {
        if (limit > 0 && count >= limit) {
            ++_droppedInWindow;
            return false;
        }
        ++count;
        return true;
    }

    double _windowStart = -1e300;
    int _messages = 0, _commands = 0, _droppedInWindow = 0, _strikes = 0;
    int _messageLimit = 0, _commandLimit = 0;
};

}  // namespace qs::net
