// Test support: a stream buffer that hands out a text in chunks, as a device does, and may throw.
#ifndef TESTS_DEVICE_BUFFER_H
#define TESTS_DEVICE_BUFFER_H

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>

// A device-like stream buffer over a text: it hands out `chunk` characters per
// refill and throws when a read reaches offset `fail_at`. Push-back of any
// character already read works, as it does in a string buffer.
class DeviceBuffer : public std::streambuf {
public:
    static constexpr std::size_t never = static_cast<std::size_t>(-1);

    DeviceBuffer(std::string text, std::size_t chunk, std::size_t fail_at)
        : text_(std::move(text)), chunk_(chunk), fail_at_(fail_at)
    {
        char* p = text_.data();
        setg(p, p, p + limit(0));
    }
    std::size_t consumed() const { return static_cast<std::size_t>(gptr() - eback()); }

protected:
    int_type underflow() override
    {
        const std::size_t at = consumed();
        if (at == fail_at_) {
            throw std::runtime_error("device read failed");
        }
        if (at == text_.size()) {
            return traits_type::eof();
        }
        setg(eback(), gptr(), eback() + limit(at));
        return traits_type::to_int_type(*gptr());
    }

private:
    std::size_t limit(std::size_t at) const { return std::min({at + chunk_, fail_at_, text_.size()}); }

    std::string text_;
    std::size_t chunk_;
    std::size_t fail_at_;
};

#endif
