#include "tools/SampleLibrary.h"

using namespace Qt::Literals::StringLiterals;

namespace SampleLibrary {

QStringList categories()
{
    return {u"文件操作"_s, u"字符串处理"_s, u"网络"_s, u"系统"_s, u"Windows API"_s, u"数学"_s, u"数据库"_s};
}

QList<Snippet> snippets()
{
    return {
        {
            u"读取文本文件（自动识别编码） read_text_auto"_s,
            u"文件操作"_s,
            uR"py(def read_text_auto(path, fallback="gbk"):
    """Reads a text file of unknown encoding: a BOM decides first, then UTF-8, then fallback."""
    with open(path, "rb") as f:
        data = f.read()
    for bom, encoding in BOMS:
        if data.startswith(bom):
            return data.decode(encoding)
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode(fallback, errors="replace"))py"_s,
            {},
            {},
            uR"py(# Byte order marks and the codecs that read past them.
BOMS = (
    (b"\xef\xbb\xbf", "utf-8-sig"),
    (b"\xff\xfe", "utf-16"),
    (b"\xfe\xff", "utf-16"),
))py"_s,
            uR"py(记事本保存的文件可能带 BOM，也可能是 ANSI（简体中文系统即 GBK）。
先看 BOM，再试 UTF-8，最后按 GBK 解码；无法解码的字节显示为 �。)py"_s,
        },
        {
            u"安全写入文件 atomic_write"_s,
            u"文件操作"_s,
            uR"py(import os
import tempfile


def atomic_write(path, data, encoding="utf-8"):
    """Replaces path with data so that readers see either the old or the new file, never half."""
    directory = os.path.dirname(os.path.abspath(path))
    fd, temp_path = tempfile.mkstemp(dir=directory, prefix=".tmp-")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data.encode(encoding) if isinstance(data, str) else data)
            f.flush()
            os.fsync(f.fileno())
        os.replace(temp_path, path)
    except BaseException:
        os.unlink(temp_path)
        raise)py"_s,
            {},
            {},
            {},
            uR"py(临时文件必须和目标在同一个分区，os.replace 才是原子操作，所以放在同一目录。
断电或程序崩溃时，目标文件要么是旧内容，要么是新内容。)py"_s,
        },
        {
            u"计算文件 SHA-256 file_sha256"_s,
            u"文件操作"_s,
            uR"py(import hashlib


def file_sha256(path):
    """Hex SHA-256 of a file of any size, read in chunks."""
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        while chunk := f.read(CHUNK_SIZE):
            digest.update(chunk)
    return digest.hexdigest())py"_s,
            {},
            {},
            u"CHUNK_SIZE = 1 << 20  # 1 MiB per read keeps memory flat for huge files"_s,
            u"Python 3.8+（使用了海象运算符 :=）。"_s,
        },
        {
            u"按扩展名查找文件 find_files"_s,
            u"文件操作"_s,
            uR"py(from pathlib import Path


def find_files(root, *extensions):
    """Every file below root whose extension is one of extensions (any case), sorted."""
    wanted = {e.lower() if e.startswith(".") else "." + e.lower() for e in extensions}
    return sorted(p for p in Path(root).rglob("*") if p.is_file() and p.suffix.lower() in wanted))py"_s,
            {},
            {},
            {},
            uR"py(示例：find_files("D:/照片", "jpg", ".PNG")
扩展名可写可不写点号，大小写不限。)py"_s,
        },
        {
            u"删除空文件夹 remove_empty_dirs"_s,
            u"文件操作"_s,
            uR"py(import os


def remove_empty_dirs(root):
    """Removes every empty folder below root (not root itself), deepest first. Returns the count."""
    removed = 0
    for current, _dirs, _files in os.walk(root, topdown=False):
        if current == root:
            continue
        try:
            os.rmdir(current)  # fails on folders that still hold anything
            removed += 1
        except OSError:
            pass
    return removed)py"_s,
            {},
            {},
            {},
            {},
        },
        {
            u"写 CSV（Excel 可直接打开） write_csv_for_excel"_s,
            u"文件操作"_s,
            uR"py(import csv


def write_csv_for_excel(path, header, rows):
    """Writes a CSV file that Excel opens with Chinese text intact."""
    with open(path, "w", encoding="utf-8-sig", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(header)
        writer.writerows(rows))py"_s,
            {},
            {},
            {},
            uR"py(Excel 只有看到 BOM 才按 UTF-8 读 CSV，否则中文会乱码，所以用 utf-8-sig。
newline="" 交给 csv 模块处理换行，避免 Windows 下出现空行。)py"_s,
        },
        {
            u"全角半角转换 to_halfwidth / to_fullwidth"_s,
            u"字符串处理"_s,
            uR"py(def to_halfwidth(text):
    """Full-width ASCII letters, digits, punctuation and the ideographic space to half-width."""
    out = []
    for ch in text:
        code = ord(ch)
        if code == 0x3000:
            code = 0x20
        elif 0xFF01 <= code <= 0xFF5E:
            code -= 0xFEE0
        out.append(chr(code))
    return "".join(out)


def to_fullwidth(text):
    """The reverse: printable ASCII to full-width."""
    out = []
    for ch in text:
        code = ord(ch)
        if code == 0x20:
            code = 0x3000
        elif 0x21 <= code <= 0x7E:
            code += 0xFEE0
        out.append(chr(code))
    return "".join(out))py"_s,
            {},
            {},
            {},
            u"用户输入的“１２３ＡＢＣ”常混有全角字符，比较或转换数字前先转半角。"_s,
        },
        {
            u"金额转中文大写 amount_in_words"_s,
            u"字符串处理"_s,
            uR"py(from decimal import Decimal, ROUND_HALF_UP


def _four_digits(n):
    """0 < n < 10000 in words, with a 零 for each gap inside the number."""
    text, gap = "", False
    for position in range(3, -1, -1):
        digit = n // 10 ** position % 10
        if digit:
            if gap and text:
                text += "零"
            text += DIGITS[digit] + UNITS[position]
            gap = False
        else:
            gap = True
    return text


def amount_in_words(amount):
    """1234.5 -> 壹仟贰佰叁拾肆元伍角整, as written on cheques and invoices."""
    cents = int((Decimal(str(amount)) * 100).quantize(Decimal(1), rounding=ROUND_HALF_UP))
    if cents == 0:
        return "零元整"
    if cents < 0:
        return "负" + amount_in_words(Decimal(-cents) / 100)
    yuan, jiao, fen = cents // 100, cents // 10 % 10, cents % 10
    text, section, need_zero = "", 0, False
    while yuan:
        group = yuan % 10000
        if group:
            words = _four_digits(group) + SECTIONS[section]
            if need_zero:
                words += "零"
            text = words + text
        need_zero = 0 < group < 1000 or (group == 0 and text != "")
        yuan //= 10000
        section += 1
    if text:
        text += "元"
    if jiao:
        text += DIGITS[jiao] + "角"
    elif fen and text:
        text += "零"
    return text + (DIGITS[fen] + "分" if fen else "整"))py"_s,
            {},
            {},
            uR"py(DIGITS = "零壹贰叁肆伍陆柒捌玖"
UNITS = ("", "拾", "佰", "仟")
SECTIONS = ("", "万", "亿", "万亿"))py"_s,
            uR"py(例：amount_in_words(100010) -> 壹拾万零壹拾元整
    amount_in_words(0.05) -> 伍分
金额先按分四舍五入，传入 float 也不会出现 0.1 + 0.2 式的误差。)py"_s,
        },
        {
            u"自然排序 natural_key"_s,
            u"字符串处理"_s,
            uR"py(import re

_NUMBER = re.compile(r"(\d+)")


def natural_key(text):
    """Sort key that orders file2 before file10, ignoring letter case."""
    return [int(part) if part.isdigit() else part.casefold() for part in _NUMBER.split(text)])py"_s,
            {},
            {},
            {},
            uR"py(sorted(names, key=natural_key)
["第10章", "第2章", "第1章"] -> ["第1章", "第2章", "第10章"])py"_s,
        },
        {
            u"按显示宽度截断 truncate_display"_s,
            u"字符串处理"_s,
            uR"py(import unicodedata


def display_width(text):
    """Columns that text takes in a terminal: CJK characters count two."""
    return sum(2 if unicodedata.east_asian_width(ch) in "WF" else 1 for ch in text)


def truncate_display(text, width, ellipsis="..."):
    """Cuts text to at most width columns, ending in ellipsis when something was cut."""
    if display_width(text) <= width:
        return text
    budget = width - display_width(ellipsis)
    out, used = [], 0
    for ch in text:
        w = display_width(ch)
        if used + w > budget:
            break
        out.append(ch)
        used += w
    return "".join(out) + ellipsis)py"_s,
            {},
            {},
            {},
            u"控制台表格对齐时，len() 把一个汉字算作 1，实际占两列。"_s,
        },
        {
            u"编辑距离 levenshtein"_s,
            u"字符串处理"_s,
            uR"py(def levenshtein(a, b):
    """Fewest single-character insertions, deletions and substitutions that turn a into b."""
    if len(a) < len(b):
        a, b = b, a
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i]
        for j, cb in enumerate(b, 1):
            current.append(min(previous[j] + 1,               # deletion
                               current[j - 1] + 1,            # insertion
                               previous[j - 1] + (ca != cb)))  # substitution
        previous = current
    return previous[-1])py"_s,
            {},
            {},
            {},
            u"只保留两行，内存为 O(min(m, n))。可用于“你是不是要找”的模糊匹配。"_s,
        },
        {
            u"可读的文件大小 human_size"_s,
            u"字符串处理"_s,
            uR"py(def human_size(size, binary=True):
    """1536 -> '1.5 KiB' (binary) or '1.5 kB' (decimal)."""
    step = 1024 if binary else 1000
    units = ("B", "KiB", "MiB", "GiB", "TiB", "PiB") if binary else ("B", "kB", "MB", "GB", "TB", "PB")
    value = float(size)
    for unit in units:
        if abs(value) < step or unit == units[-1]:
            return f"{value:.0f} {unit}" if unit == "B" else f"{value:.1f} {unit}"
        value /= step)py"_s,
            {},
            {},
            {},
            {},
        },
        {
            u"HTTP GET 获取网页文本 http_get_text"_s,
            u"网络"_s,
            uR"py(import urllib.request


def http_get_text(url, timeout=DEFAULT_TIMEOUT):
    """Body of url as text, decoded with the charset the server names (UTF-8 otherwise)."""
    request = urllib.request.Request(url, headers={"User-Agent": USER_AGENT})
    with urllib.request.urlopen(request, timeout=timeout) as response:
        charset = response.headers.get_content_charset() or "utf-8"
        return response.read().decode(charset, errors="replace"))py"_s,
            {},
            {},
            uR"py(DEFAULT_TIMEOUT = 10  # seconds; without one a dead server blocks forever
USER_AGENT = "Mozilla/5.0 (compatible; snippet-fetch/1.0)")py"_s,
            u"HTTP 错误（404、500）会抛出 urllib.error.HTTPError，连接失败抛出 URLError。"_s,
        },
        {
            u"下载文件（带进度） download_file"_s,
            u"网络"_s,
            uR"py(import os
import urllib.request


def download_file(url, path, progress=None, timeout=30):
    """Downloads url to path; progress(done, total) is called per chunk (total may be None)."""
    partial = path + ".part"
    with urllib.request.urlopen(url, timeout=timeout) as response, open(partial, "wb") as out:
        total = response.headers.get("Content-Length")
        total = int(total) if total else None
        done = 0
        while chunk := response.read(64 * 1024):
            out.write(chunk)
            done += len(chunk)
            if progress:
                progress(done, total)
    os.replace(partial, path)  # only a complete download gets the real name)py"_s,
            {},
            {},
            {},
            u"先写入 .part 文件，下载完成后再改名；中途失败不会留下一个看似完整的文件。"_s,
        },
        {
            u"检测端口是否开放 port_open"_s,
            u"网络"_s,
            uR"py(import socket


def port_open(host, port, timeout=2.0):
    """True when a TCP connection to host:port succeeds within timeout seconds."""
    try:
        with socket.create_connection((host, port), timeout=timeout):
            return True
    except OSError:
        return False)py"_s,
            {},
            {},
            {},
            {},
        },
        {
            u"获取本机局域网 IP local_ip"_s,
            u"网络"_s,
            uR"py(import socket


def local_ip():
    """The address this machine uses for outgoing traffic, e.g. '192.168.1.23'."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        try:
            # Connecting a UDP socket sends nothing; it only picks the route.
            s.connect(("8.8.8.8", 80))
            return s.getsockname()[0]
        except OSError:
            return "127.0.0.1")py"_s,
            {},
            {},
            {},
            u"不会真的发出数据包，离线时返回 127.0.0.1。"_s,
        },
        {
            u"POST 提交 JSON post_json"_s,
            u"网络"_s,
            uR"py(import json
import urllib.request


def post_json(url, payload, timeout=10):
    """POSTs payload as JSON and returns the decoded JSON reply."""
    body = json.dumps(payload, ensure_ascii=False).encode("utf-8")
    request = urllib.request.Request(
        url, data=body, method="POST",
        headers={"Content-Type": "application/json; charset=utf-8", "Accept": "application/json"})
    with urllib.request.urlopen(request, timeout=timeout) as response:
        return json.loads(response.read().decode("utf-8")))py"_s,
            {},
            {},
            {},
            {},
        },
        {
            u"拼接带参数的 URL build_url"_s,
            u"网络"_s,
            uR"py(from urllib.parse import parse_qsl, urlencode, urlsplit, urlunsplit


def build_url(base, **params):
    """Adds or replaces query parameters; values are percent-encoded (Chinese included)."""
    parts = urlsplit(base)
    query = dict(parse_qsl(parts.query, keep_blank_values=True))
    query.update({k: str(v) for k, v in params.items() if v is not None})
    return urlunsplit(parts._replace(query=urlencode(query))))py"_s,
            {},
            {},
            {},
            uR"py(build_url("https://example.com/search?page=1", q="源码 管理", page=2)
-> https://example.com/search?page=2&q=%E6%BA%90%E7%A0%81+%E7%AE%A1%E7%90%86
值为 None 的参数被忽略。)py"_s,
        },
        {
            u"运行命令并获取输出 run_command"_s,
            u"系统"_s,
            uR"py(import subprocess


def run_command(args, timeout=60, cwd=None):
    """Runs args (a list, no shell) and returns (exit code, stdout, stderr) as text."""
    completed = subprocess.run(args, capture_output=True, text=True, encoding="utf-8",
                               errors="replace", timeout=timeout, cwd=cwd)
    return completed.returncode, completed.stdout, completed.stderr)py"_s,
            {},
            {},
            {},
            uR"py(传列表而不是字符串，参数里的空格和引号不会被 shell 解释。
超时抛出 subprocess.TimeoutExpired。中文 Windows 的控制台程序输出 GBK 时，把 encoding 改为 "gbk"。)py"_s,
        },
        {
            u"程序所在目录 program_dir"_s,
            u"系统"_s,
            uR"py(import os
import sys


def program_dir():
    """Folder of the running program: the .exe when frozen (PyInstaller), else the script."""
    if getattr(sys, "frozen", False):
        return os.path.dirname(os.path.abspath(sys.executable))
    return os.path.dirname(os.path.abspath(sys.argv[0])))py"_s,
            {},
            {},
            {},
            u"配置文件、数据库放在程序旁边时用它定位，不要依赖当前工作目录。"_s,
        },
        {
            u"代码计时 Timer"_s,
            u"系统"_s,
            uR"py(import time


class Timer:
    """with Timer("导入"): ... prints how long the block took."""

    def __init__(self, label="elapsed"):
        self.label = label
        self.seconds = 0.0

    def __enter__(self):
        self._start = time.perf_counter()
        return self

    def __exit__(self, *exc):
        self.seconds = time.perf_counter() - self._start
        print(f"{self.label}: {self.seconds * 1000:.1f} ms")
        return False)py"_s,
            {},
            {},
            {},
            {},
        },
        {
            u"读取布尔环境变量 env_flag"_s,
            u"系统"_s,
            uR"py(import os


def env_flag(name, default=False):
    """Reads an on/off setting from the environment: 1/true/yes/on and 0/false/no/off."""
    value = os.environ.get(name)
    if value is None or value.strip() == "":
        return default
    value = value.strip().lower()
    if value in TRUE_WORDS:
        return True
    if value in FALSE_WORDS:
        return False
    raise ValueError(f"{name}={value!r} is neither on nor off"))py"_s,
            {},
            {},
            uR"py(TRUE_WORDS = {"1", "true", "yes", "on"}
FALSE_WORDS = {"0", "false", "no", "off"})py"_s,
            {},
        },
        {
            u"设置进程名（Linux） set_process_name"_s,
            u"系统"_s,
            uR"py(import os


def set_process_name(name):
    """Sets the name that top and ps -o comm show for this process."""
    raw = name.encode("utf-8")[:15]  # the kernel keeps 15 bytes plus the terminating NUL
    if libc.prctl(PR_SET_NAME, raw, 0, 0, 0) != 0:
        errno = ctypes.get_errno()
        raise OSError(errno, os.strerror(errno)))py"_s,
            uR"py(import ctypes

libc = ctypes.CDLL("libc.so.6", use_errno=True)
libc.prctl.argtypes = (ctypes.c_int, ctypes.c_char_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong)
libc.prctl.restype = ctypes.c_int)py"_s,
            {},
            u"PR_SET_NAME = 15  # <linux/prctl.h>"_s,
            uR"py(只改线程名（/proc/self/comm），不改命令行。
超过 15 字节的名称会被截断；中文按 UTF-8 计，一个字占 3 字节。)py"_s,
        },
        {
            u"显示消息框 MessageBoxW"_s,
            u"Windows API"_s,
            uR"py(def ask_yes_no(text, title="提示"):
    """Shows a question box with Yes and No; True when the user chose Yes."""
    return MessageBoxW(None, text, title, MB_YESNO | MB_ICONQUESTION) == IDYES


def show_error(text, title="错误"):
    MessageBoxW(None, text, title, MB_OK | MB_ICONERROR))py"_s,
            uR"py(import ctypes
from ctypes import wintypes

user32 = ctypes.WinDLL("user32", use_last_error=True)

MessageBoxW = user32.MessageBoxW
MessageBoxW.argtypes = (wintypes.HWND, wintypes.LPCWSTR, wintypes.LPCWSTR, wintypes.UINT)
MessageBoxW.restype = ctypes.c_int)py"_s,
            {},
            uR"py(MB_OK = 0x00
MB_OKCANCEL = 0x01
MB_YESNO = 0x04
MB_ICONERROR = 0x10
MB_ICONQUESTION = 0x20
MB_ICONWARNING = 0x30
MB_ICONINFORMATION = 0x40

IDOK = 1
IDCANCEL = 2
IDYES = 6
IDNO = 7)py"_s,
            u"W 版本直接接受 Unicode 字符串，中文无需转码。返回值是所按按钮的 ID。"_s,
        },
        {
            u"获取前台窗口标题 GetWindowTextW"_s,
            u"Windows API"_s,
            uR"py(def foreground_window_title():
    """Title of the window the user is working in; '' when there is none."""
    hwnd = GetForegroundWindow()
    if not hwnd:
        return ""
    length = GetWindowTextLengthW(hwnd)
    buffer = ctypes.create_unicode_buffer(length + 1)
    GetWindowTextW(hwnd, buffer, len(buffer))
    return buffer.value)py"_s,
            uR"py(import ctypes
from ctypes import wintypes

user32 = ctypes.WinDLL("user32", use_last_error=True)

GetForegroundWindow = user32.GetForegroundWindow
GetForegroundWindow.argtypes = ()
GetForegroundWindow.restype = wintypes.HWND

GetWindowTextLengthW = user32.GetWindowTextLengthW
GetWindowTextLengthW.argtypes = (wintypes.HWND,)
GetWindowTextLengthW.restype = ctypes.c_int

GetWindowTextW = user32.GetWindowTextW
GetWindowTextW.argtypes = (wintypes.HWND, wintypes.LPWSTR, ctypes.c_int)
GetWindowTextW.restype = ctypes.c_int)py"_s,
            {},
            {},
            {},
        },
        {
            u"枚举顶层窗口 EnumWindows"_s,
            u"Windows API"_s,
            uR"py(def visible_windows():
    """(hwnd, title) of every visible top-level window that has a title."""
    found = []

    def collect(hwnd, _lparam):
        if IsWindowVisible(hwnd):
            length = GetWindowTextLengthW(hwnd)
            if length:
                buffer = ctypes.create_unicode_buffer(length + 1)
                GetWindowTextW(hwnd, buffer, len(buffer))
                found.append((hwnd, buffer.value))
        return True  # go on with the next window

    EnumWindows(WNDENUMPROC(collect), 0)
    return found)py"_s,
            uR"py(import ctypes
from ctypes import wintypes

user32 = ctypes.WinDLL("user32", use_last_error=True)

EnumWindows = user32.EnumWindows
EnumWindows.argtypes = (WNDENUMPROC, wintypes.LPARAM)
EnumWindows.restype = wintypes.BOOL

IsWindowVisible = user32.IsWindowVisible
IsWindowVisible.argtypes = (wintypes.HWND,)
IsWindowVisible.restype = wintypes.BOOL

GetWindowTextLengthW = user32.GetWindowTextLengthW
GetWindowTextLengthW.argtypes = (wintypes.HWND,)
GetWindowTextLengthW.restype = ctypes.c_int

GetWindowTextW = user32.GetWindowTextW
GetWindowTextW.argtypes = (wintypes.HWND, wintypes.LPWSTR, ctypes.c_int)
GetWindowTextW.restype = ctypes.c_int)py"_s,
            uR"py(import ctypes
from ctypes import wintypes

# BOOL CALLBACK EnumWindowsProc(HWND hwnd, LPARAM lParam);
WNDENUMPROC = ctypes.WINFUNCTYPE(wintypes.BOOL, wintypes.HWND, wintypes.LPARAM))py"_s,
            {},
            u"粘贴顺序：数据类型在前（WNDENUMPROC），DLL 声明在后。回调返回 False 可提前结束枚举。"_s,
        },
        {
            u"系统空闲时间 GetLastInputInfo"_s,
            u"Windows API"_s,
            uR"py(def idle_seconds():
    """Seconds since the last key press or mouse move anywhere in the session."""
    info = LASTINPUTINFO(cbSize=ctypes.sizeof(LASTINPUTINFO))
    if not GetLastInputInfo(ctypes.byref(info)):
        raise ctypes.WinError(ctypes.get_last_error())
    # Both tick counts wrap after 49.7 days; the masked difference stays right across the wrap.
    return ((GetTickCount() - info.dwTime) & 0xFFFFFFFF) / 1000.0)py"_s,
            uR"py(import ctypes
from ctypes import wintypes

user32 = ctypes.WinDLL("user32", use_last_error=True)
kernel32 = ctypes.WinDLL("kernel32", use_last_error=True)

GetLastInputInfo = user32.GetLastInputInfo
GetLastInputInfo.argtypes = (ctypes.POINTER(LASTINPUTINFO),)
GetLastInputInfo.restype = wintypes.BOOL

GetTickCount = kernel32.GetTickCount
GetTickCount.argtypes = ()
GetTickCount.restype = wintypes.DWORD)py"_s,
            uR"py(import ctypes
from ctypes import wintypes

class LASTINPUTINFO(ctypes.Structure):
    _fields_ = [("cbSize", wintypes.UINT),
                ("dwTime", wintypes.DWORD)])py"_s,
            {},
            uR"py(先粘贴数据类型（LASTINPUTINFO），再粘贴 DLL 声明：声明里用到了它。
可用于“离开 5 分钟后自动锁定”一类功能。)py"_s,
        },
        {
            u"内存使用情况 GlobalMemoryStatusEx"_s,
            u"Windows API"_s,
            uR"py(def memory_status():
    """Physical memory in bytes and the load in percent."""
    status = MEMORYSTATUSEX(dwLength=ctypes.sizeof(MEMORYSTATUSEX))
    if not GlobalMemoryStatusEx(ctypes.byref(status)):
        raise ctypes.WinError(ctypes.get_last_error())
    return {"total": status.ullTotalPhys, "available": status.ullAvailPhys,
            "load_percent": status.dwMemoryLoad})py"_s,
            uR"py(import ctypes
from ctypes import wintypes

kernel32 = ctypes.WinDLL("kernel32", use_last_error=True)

GlobalMemoryStatusEx = kernel32.GlobalMemoryStatusEx
GlobalMemoryStatusEx.argtypes = (ctypes.POINTER(MEMORYSTATUSEX),)
GlobalMemoryStatusEx.restype = wintypes.BOOL)py"_s,
            uR"py(import ctypes
from ctypes import wintypes

class MEMORYSTATUSEX(ctypes.Structure):
    _fields_ = [("dwLength", wintypes.DWORD),
                ("dwMemoryLoad", wintypes.DWORD),
                ("ullTotalPhys", ctypes.c_uint64),
                ("ullAvailPhys", ctypes.c_uint64),
                ("ullTotalPageFile", ctypes.c_uint64),
                ("ullAvailPageFile", ctypes.c_uint64),
                ("ullTotalVirtual", ctypes.c_uint64),
                ("ullAvailVirtual", ctypes.c_uint64),
                ("ullAvailExtendedVirtual", ctypes.c_uint64)])py"_s,
            {},
            uR"py(先粘贴数据类型（MEMORYSTATUSEX），再粘贴 DLL 声明。
调用前必须把 dwLength 设为结构体大小，否则函数失败。)py"_s,
        },
        {
            u"写入剪贴板文本 SetClipboardData"_s,
            u"Windows API"_s,
            uR"py(def set_clipboard_text(text):
    """Puts text on the clipboard as Unicode text."""
    data = text.encode("utf-16-le") + b"\x00\x00"
    if not OpenClipboard(None):
        raise ctypes.WinError(ctypes.get_last_error())
    try:
        EmptyClipboard()
        handle = GlobalAlloc(GMEM_MOVEABLE, len(data))
        if not handle:
            raise ctypes.WinError(ctypes.get_last_error())
        ctypes.memmove(GlobalLock(handle), data, len(data))
        GlobalUnlock(handle)
        if not SetClipboardData(CF_UNICODETEXT, handle):
            GlobalFree(handle)
            raise ctypes.WinError(ctypes.get_last_error())
        # From here on the memory belongs to the clipboard: do not free it.
    finally:
        CloseClipboard())py"_s,
            uR"py(import ctypes
from ctypes import wintypes

user32 = ctypes.WinDLL("user32", use_last_error=True)
kernel32 = ctypes.WinDLL("kernel32", use_last_error=True)

OpenClipboard = user32.OpenClipboard
OpenClipboard.argtypes = (wintypes.HWND,)
OpenClipboard.restype = wintypes.BOOL
EmptyClipboard = user32.EmptyClipboard
EmptyClipboard.argtypes = ()
EmptyClipboard.restype = wintypes.BOOL
SetClipboardData = user32.SetClipboardData
SetClipboardData.argtypes = (wintypes.UINT, wintypes.HANDLE)
SetClipboardData.restype = wintypes.HANDLE
CloseClipboard = user32.CloseClipboard
CloseClipboard.argtypes = ()
CloseClipboard.restype = wintypes.BOOL

GlobalAlloc = kernel32.GlobalAlloc
GlobalAlloc.argtypes = (wintypes.UINT, ctypes.c_size_t)
GlobalAlloc.restype = wintypes.HGLOBAL
GlobalLock = kernel32.GlobalLock
GlobalLock.argtypes = (wintypes.HGLOBAL,)
GlobalLock.restype = wintypes.LPVOID
GlobalUnlock = kernel32.GlobalUnlock
GlobalUnlock.argtypes = (wintypes.HGLOBAL,)
GlobalUnlock.restype = wintypes.BOOL
GlobalFree = kernel32.GlobalFree
GlobalFree.argtypes = (wintypes.HGLOBAL,)
GlobalFree.restype = wintypes.HGLOBAL)py"_s,
            {},
            uR"py(CF_UNICODETEXT = 13
GMEM_MOVEABLE = 0x0002)py"_s,
            {},
        },
        {
            u"打开网址或文件 ShellExecuteW"_s,
            u"Windows API"_s,
            uR"py(def shell_open(target, parameters=None, directory=None):
    """Opens a file, folder or URL with its associated program, as a double click would."""
    result = ShellExecuteW(None, "open", target, parameters, directory, SW_SHOWNORMAL)
    # Values up to 32 are error codes; anything above means success.
    if (result or 0) <= 32:
        raise OSError(f"ShellExecuteW failed with code {result}"))py"_s,
            uR"py(import ctypes
from ctypes import wintypes

shell32 = ctypes.WinDLL("shell32", use_last_error=True)

ShellExecuteW = shell32.ShellExecuteW
ShellExecuteW.argtypes = (wintypes.HWND, wintypes.LPCWSTR, wintypes.LPCWSTR,
                          wintypes.LPCWSTR, wintypes.LPCWSTR, ctypes.c_int)
ShellExecuteW.restype = ctypes.c_void_p)py"_s,
            {},
            uR"py(SW_HIDE = 0
SW_SHOWNORMAL = 1
SW_SHOWMAXIMIZED = 3)py"_s,
            uR"py(shell_open("https://example.com")
shell_open("C:/报告.pdf")
shell_open("C:/")  # 在资源管理器中打开)py"_s,
        },
        {
            u"只允许运行一个实例 CreateMutexW"_s,
            u"Windows API"_s,
            uR"py(def claim_single_instance(name):
    """A handle while no other instance holds name, else None. Keep it until the program ends."""
    ctypes.set_last_error(0)
    handle = CreateMutexW(None, False, "Local\\" + name)
    if not handle:
        raise ctypes.WinError(ctypes.get_last_error())
    if ctypes.get_last_error() == ERROR_ALREADY_EXISTS:
        CloseHandle(handle)
        return None
    return handle)py"_s,
            uR"py(import ctypes
from ctypes import wintypes

kernel32 = ctypes.WinDLL("kernel32", use_last_error=True)

CreateMutexW = kernel32.CreateMutexW
CreateMutexW.argtypes = (wintypes.LPVOID, wintypes.BOOL, wintypes.LPCWSTR)
CreateMutexW.restype = wintypes.HANDLE

CloseHandle = kernel32.CloseHandle
CloseHandle.argtypes = (wintypes.HANDLE,)
CloseHandle.restype = wintypes.BOOL)py"_s,
            {},
            u"ERROR_ALREADY_EXISTS = 183"_s,
            uR"py(if claim_single_instance("MyTool-7d3f") is None:
    sys.exit("程序已经在运行")
"Local\\" 前缀只在当前登录会话内互斥；要跨用户会话改用 "Global\\"。)py"_s,
        },
        {
            u"判断素数 is_prime (Miller-Rabin)"_s,
            u"数学"_s,
            uR"py(def is_prime(n):
    """Exact for every n below 3.3 * 10**24 (deterministic bases), fast for 64-bit numbers."""
    if n < 2:
        return False
    for p in SMALL_PRIMES:
        if n % p == 0:
            return n == p
    d, s = n - 1, 0
    while d % 2 == 0:
        d //= 2
        s += 1
    for a in SMALL_PRIMES:
        x = pow(a, d, n)
        if x in (1, n - 1):
            continue
        for _ in range(s - 1):
            x = x * x % n
            if x == n - 1:
                break
        else:
            return False
    return True)py"_s,
            {},
            {},
            u"SMALL_PRIMES = (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37)"_s,
            {},
        },
        {
            u"扩展欧几里得与模逆元 mod_inverse"_s,
            u"数学"_s,
            uR"py(def extended_gcd(a, b):
    """(g, x, y) with a*x + b*y == g == gcd(a, b)."""
    x0, y0, x1, y1 = 1, 0, 0, 1
    while b:
        q, a, b = a // b, b, a % b
        x0, x1 = x1, x0 - q * x1
        y0, y1 = y1, y0 - q * y1
    return a, x0, y0


def mod_inverse(a, m):
    """x with a*x % m == 1; ValueError when a and m share a factor."""
    g, x, _ = extended_gcd(a % m, m)
    if g != 1:
        raise ValueError(f"{a} has no inverse modulo {m}")
    return x % m)py"_s,
            {},
            {},
            {},
            u"Python 3.8+ 也可以直接写 pow(a, -1, m)。"_s,
        },
        {
            u"均值与标准差（单遍） RunningStats"_s,
            u"数学"_s,
            uR"py(import math


class RunningStats:
    """Mean and standard deviation of a stream in one pass (Welford), without keeping values."""

    def __init__(self):
        self.count = 0
        self.mean = 0.0
        self._m2 = 0.0

    def add(self, value):
        self.count += 1
        delta = value - self.mean
        self.mean += delta / self.count
        self._m2 += delta * (value - self.mean)

    def variance(self, sample=True):
        n = self.count - 1 if sample else self.count
        return self._m2 / n if n > 0 else 0.0

    def stddev(self, sample=True):
        return math.sqrt(self.variance(sample)))py"_s,
            {},
            {},
            {},
            uR"py(比先求平方和再相减的公式稳定，数值很大时也不会得到负方差。
sample=True 为样本标准差（除以 n-1），False 为总体标准差。)py"_s,
        },
        {
            u"金额四舍五入 round_money"_s,
            u"数学"_s,
            uR"py(from decimal import Decimal, ROUND_HALF_UP


def round_money(value):
    """Rounds to the cent, halves away from zero: 2.675 -> 2.68 (round() gives 2.67)."""
    return Decimal(str(value)).quantize(CENT, rounding=ROUND_HALF_UP))py"_s,
            {},
            {},
            uR"py(from decimal import Decimal

CENT = Decimal("0.01"))py"_s,
            uR"py(内置 round() 采用“银行家舍入”，且 2.675 在二进制中略小于 2.675，财务计算会差一分钱。
先转 str 再转 Decimal，得到的是看到的那个十进制数。)py"_s,
        },
        {
            u"最小二乘直线拟合 linear_fit"_s,
            u"数学"_s,
            uR"py(def linear_fit(xs, ys):
    """Least-squares line y = slope * x + intercept, and r squared."""
    n = len(xs)
    if n != len(ys) or n < 2:
        raise ValueError("need two or more (x, y) pairs")
    mean_x, mean_y = sum(xs) / n, sum(ys) / n
    sxx = sum((x - mean_x) ** 2 for x in xs)
    sxy = sum((x - mean_x) * (y - mean_y) for x, y in zip(xs, ys))
    syy = sum((y - mean_y) ** 2 for y in ys)
    if sxx == 0:
        raise ValueError("all x values are equal")
    slope = sxy / sxx
    intercept = mean_y - slope * mean_x
    r_squared = 1.0 if syy == 0 else sxy * sxy / (sxx * syy)
    return slope, intercept, r_squared)py"_s,
            {},
            {},
            {},
            {},
        },
        {
            u"经纬度距离 haversine_km"_s,
            u"数学"_s,
            uR"py(import math


def haversine_km(lat1, lon1, lat2, lon2):
    """Great-circle distance in kilometres between two points given in degrees."""
    phi1, phi2 = math.radians(lat1), math.radians(lat2)
    dphi = phi2 - phi1
    dlambda = math.radians(lon2 - lon1)
    a = math.sin(dphi / 2) ** 2 + math.cos(phi1) * math.cos(phi2) * math.sin(dlambda / 2) ** 2
    return 2 * EARTH_RADIUS_KM * math.asin(math.sqrt(a)))py"_s,
            {},
            {},
            u"EARTH_RADIUS_KM = 6371.0088  # mean Earth radius"_s,
            uR"py(北京(39.9042, 116.4074) 到 上海(31.2304, 121.4737) 约 1067 公里。
把地球当作球体，误差约 0.5%。)py"_s,
        },
        {
            u"SQLite 批量插入 insert_many"_s,
            u"数据库"_s,
            uR"py(import sqlite3


def insert_many(db_path, rows):
    """Inserts (name, price) rows in one transaction: all of them or, on error, none."""
    with sqlite3.connect(db_path) as connection:  # commits on success, rolls back on error
        connection.execute(CREATE_PRODUCTS)
        connection.executemany("INSERT INTO products(name, price) VALUES (?, ?)", rows)
    connection.close())py"_s,
            {},
            {},
            uR"py(CREATE_PRODUCTS = """
CREATE TABLE IF NOT EXISTS products (
    id    INTEGER PRIMARY KEY AUTOINCREMENT,
    name  TEXT NOT NULL,
    price REAL NOT NULL
)""")py"_s,
            uR"py(一次事务插入上万行只需几十毫秒；每行单独提交则要等待每次写盘。
用 ? 占位符传值，名称里有单引号也不会破坏语句。)py"_s,
        },
        {
            u"SQLite 在线备份 backup_database"_s,
            u"数据库"_s,
            uR"py(import sqlite3


def backup_database(source_path, target_path):
    """Copies a live SQLite database page by page; other connections may keep using it."""
    source = sqlite3.connect(source_path)
    target = sqlite3.connect(target_path)
    try:
        with target:
            source.backup(target, pages=256)  # in steps, so writers are not blocked for long
    finally:
        target.close()
        source.close())py"_s,
            {},
            {},
            {},
            u"直接复制正在写入的数据库文件可能得到损坏的副本，backup() 保证一致。"_s,
        },
    };
}

} // namespace SampleLibrary
