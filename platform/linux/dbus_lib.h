// libdbus, opened the first time a backend needs the session bus (showing a
// folder, a tray icon), not at every program start: it brings the systemd
// and crypto libraries with it.
#pragma once

#include <dbus/dbus.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/linux/lazy_lib.h"

namespace platform::dbus_lib {

// clang-format off
#define QRN_DBUS_FUNCTIONS(F) \
    F(dbus_threads_init_default) \
    F(dbus_error_init) \
    F(dbus_error_free) \
    F(dbus_bus_get_private) \
    F(dbus_bus_get_unique_name) \
    F(dbus_connection_set_exit_on_disconnect) \
    F(dbus_connection_send_with_reply_and_block) \
    F(dbus_connection_send) \
    F(dbus_connection_flush) \
    F(dbus_connection_read_write) \
    F(dbus_connection_pop_message) \
    F(dbus_connection_dispatch) \
    F(dbus_connection_get_dispatch_status) \
    F(dbus_connection_get_unix_fd) \
    F(dbus_connection_get_is_connected) \
    F(dbus_connection_add_filter) \
    F(dbus_connection_close) \
    F(dbus_connection_unref) \
    F(dbus_message_new_method_call) \
    F(dbus_message_new_method_return) \
    F(dbus_message_new_error) \
    F(dbus_message_new_signal) \
    F(dbus_message_unref) \
    F(dbus_message_get_type) \
    F(dbus_message_get_path) \
    F(dbus_message_get_interface) \
    F(dbus_message_get_member) \
    F(dbus_message_get_reply_serial) \
    F(dbus_message_set_no_reply) \
    F(dbus_message_iter_init) \
    F(dbus_message_iter_next) \
    F(dbus_message_iter_get_arg_type) \
    F(dbus_message_iter_get_basic) \
    F(dbus_message_iter_recurse) \
    F(dbus_message_iter_init_append) \
    F(dbus_message_iter_open_container) \
    F(dbus_message_iter_append_basic) \
    F(dbus_message_iter_close_container)
// clang-format on
QRN_LAZY_TABLE(Dbus, QRN_DBUS_FUNCTIONS);

// The library's functions; std::runtime_error when it cannot be loaded.
const Dbus& dbus();

struct Error {
    DBusError e;
    Error() { dbus().dbus_error_init(&e); }
    ~Error() { dbus().dbus_error_free(&e); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    std::string text() const { return e.message ? e.message : "D-Bus error"; }
};

struct ConnectionCloser {
    void operator()(DBusConnection* c) const {
        dbus().dbus_connection_close(c);
        dbus().dbus_connection_unref(c);
    }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;

struct MessageUnref {
    void operator()(DBusMessage* m) const { dbus().dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// A private connection to the session bus: nothing is shared with other
// users of the bus in this process, and it is closed with its handle.
// A dropped bus never ends the process. std::runtime_error when there is
// no bus.
Connection session_bus();

// Writing values into a message, one iterator at a time.
class Writer {
  public:
    explicit Writer(DBusMessage* m) { dbus().dbus_message_iter_init_append(m, &it_); }
    Writer(DBusMessageIter* parent, int type, const char* sig) : parent_(parent) {
        dbus().dbus_message_iter_open_container(parent, type, sig, &it_);
    }
    ~Writer() {
        if (parent_) dbus().dbus_message_iter_close_container(parent_, &it_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    DBusMessageIter* it() { return &it_; }
    void str(const std::string& s, int type = DBUS_TYPE_STRING) {
        const char* p = s.c_str();
        dbus().dbus_message_iter_append_basic(&it_, type, &p);
    }
    void i32(std::int32_t v) { dbus().dbus_message_iter_append_basic(&it_, DBUS_TYPE_INT32, &v); }
    void u32(std::uint32_t v) { dbus().dbus_message_iter_append_basic(&it_, DBUS_TYPE_UINT32, &v); }
    void boolean(bool b) {
        dbus_bool_t v = b;
        dbus().dbus_message_iter_append_basic(&it_, DBUS_TYPE_BOOLEAN, &v);
    }

  private:
    DBusMessageIter* parent_ = nullptr;
    DBusMessageIter it_{};
};

// A dictionary entry {name: variant} whose value `fill` writes.
template <class F>
void dict_entry(Writer& dict, const std::string& name, const char* sig, F fill) {
    Writer entry(dict.it(), DBUS_TYPE_DICT_ENTRY, nullptr);
    entry.str(name);
    Writer v(entry.it(), DBUS_TYPE_VARIANT, sig);
    fill(v);
}

// Reading the leading arguments of a message.
class Reader {
  public:
    explicit Reader(DBusMessage* m) { ok_ = dbus().dbus_message_iter_init(m, &it_); }
    explicit Reader(DBusMessageIter* parent) {
        dbus().dbus_message_iter_recurse(parent, &it_);
        ok_ = true;
    }
    int type() { return ok_ ? dbus().dbus_message_iter_get_arg_type(&it_) : DBUS_TYPE_INVALID; }
    DBusMessageIter* it() { return &it_; }
    void next() { ok_ = ok_ && dbus().dbus_message_iter_next(&it_); }
    std::string str() {
        if (type() != DBUS_TYPE_STRING && type() != DBUS_TYPE_OBJECT_PATH) return {};
        const char* p = nullptr;
        dbus().dbus_message_iter_get_basic(&it_, &p);
        return p ? p : "";
    }
    std::int32_t i32() {
        std::int32_t v = 0;
        if (type() == DBUS_TYPE_INT32) dbus().dbus_message_iter_get_basic(&it_, &v);
        return v;
    }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        if (type() == DBUS_TYPE_UINT32) dbus().dbus_message_iter_get_basic(&it_, &v);
        return v;
    }
    bool boolean() {
        dbus_bool_t v = FALSE;
        if (type() == DBUS_TYPE_BOOLEAN) dbus().dbus_message_iter_get_basic(&it_, &v);
        return v;
    }

  private:
    DBusMessageIter it_{};
    bool ok_ = false;
};

}  // namespace platform::dbus_lib
