#pragma once

// How long a server library may keep the program waiting before the action fails with its
// handler's message. A URI's own connect_timeout, and a lock_timeout or statement_timeout set by
// its options (or by the role, the database or PGOPTIONS), are kept instead.
namespace ServerTimeLimits {

// libpq's connect_timeout, in seconds, for each host it tries.
inline constexpr int kConnectSeconds = 5;
// How long one try of a change waits for a row that another client has locked; the change tries
// again, the window painting in between, until kLockWaitMs have passed.
inline constexpr int kLockTryMs = 200;
inline constexpr int kLockWaitMs = 5000;
// The server ends any one statement of the program's window that runs longer.
inline constexpr int kStatementMs = 10000;

} // namespace ServerTimeLimits
