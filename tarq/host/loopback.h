// A virtual serial port with a loopback plug: a pseudo-terminal pair whose one end is entered
// in the device map under a port name, while a thread echoes every byte arriving on the other
// end back, also while the library keeps the main thread busy.
#pragma once

#include <string>
#include <thread>

namespace tarq {

class Loopback {
public:
    Loopback() = default;
    ~Loopback();
    Loopback(const Loopback&) = delete;
    Loopback& operator=(const Loopback&) = delete;

    // Makes the pair, links `mapDirectory`/`portName` to its device end and starts echoing.
    // False with the reason when that fails (also when the name is already in the map).
    bool Start(const std::string& portName, const std::string& mapDirectory, std::string* problem);
    const std::string& Device() const { return device_; }

private:
    void Echo();

    int master_ = -1;
    int slave_ = -1;  // held, so the pair never hangs up between the library's opens
    int stop_[2] = {-1, -1};
    std::string device_;
    std::string link_;
    std::thread thread_;
};

}  // namespace tarq
