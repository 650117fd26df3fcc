/*
 * Keeps a last-error code for each thread, translates errno values into such codes and produces
 * the Russian text of a code. A failing system call leaves errno, SetLastErrorFromErrno maps it
 * through ErrnoToError and stores it, and a caller later reads it with GetLastError and may hand
 * it to FormatMessageA. That function looks the text up in a constant table and either fills the
 * caller's buffer or allocates a block that LocalFree releases.
 */
#include "platform/core/errors.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Being thread-local, it needs no lock, and a failure in one thread cannot overwrite the code
// another is about to read.
thread_local DWORD LastError = ERROR_SUCCESS;

// Pairs a code with its text, without the line ending, which FormatMessageA adds.
struct SystemText {
  DWORD Code;
  const char* Text;
};

// The texts a Russian system gives for the codes this layer reports.
constexpr SystemText SystemTexts[] = {
    {0, "Операция успешно завершена."},
    {1, "Неверная функция."},
    {2, "Не удается найти указанный файл."},
    {3, "Системе не удается найти указанный путь."},
    {4, "Системе не удается открыть файл."},
    {5, "Отказано в доступе."},
    {6, "Неверный дескриптор."},
    {8, "Недостаточно памяти для обработки команды."},
    {13, "Недопустимые данные."},
    {14, "Недостаточно памяти для завершения операции."},
    {17, "Система не может переместить файл на другой диск."},
    {18, "Больше файлов нет."},
    {19, "Носитель защищен от записи."},
    {21, "Устройство не готово."},
    {32, "Процесс не может получить доступ к файлу, так как этот файл занят другим процессом."},
    {33, "Процесс не может получить доступ к файлу, так как часть этого файла заблокирована другим процессом."},
    {38, "Достигнут конец файла."},
    {39, "Диск заполнен."},
    {50, "Запрос не поддерживается."},
    {80, "Файл существует."},
    {87, "Параметр задан неверно."},
    {109, "Канал был закрыт."},
    {112, "Недостаточно места на диске."},
    {122, "Область данных, переданная системному вызову, слишком мала."},
    {123, "Синтаксическая ошибка в имени файла, имени папки или метке тома."},
    {126, "Не найден указанный модуль."},
    {131, "Попытка переместить указатель на файл перед началом файла."},
    {145, "Папка не пуста."},
    {170, "Требуемый ресурс занят."},
    {183, "Невозможно создать файл, так как он уже существует."},
    {206, "Имя файла или его расширение имеет слишком большую длину."},
    {223, "Размер файла превышает установленное ограничение, сохранение файла невозможно."},
    {232, "Идет закрытие канала."},
    {234, "Имеются дополнительные данные."},
    {258, "Превышен таймаут ожидания."},
    {259, "Дополнительные данные отсутствуют."},
    {288, "Попытка освободить мьютекс, не принадлежащий вызывающему."},
    {487, "Попытка обращения к неверному адресу."},
    {995, "Операция ввода/вывода была прервана из-за завершения потока команд или по запросу приложения."},
    {996, "Наложенное событие ввода/вывода не находится в сигнальном состоянии."},
    {997, "Выполняется наложенное событие ввода/вывода."},
    {998, "Неверная попытка доступа к адресу памяти."},
    {1132, "Базовый адрес или смещение в файле имеют неправильное выравнивание."},
    {1004, "Недопустимые флаги."},
    {1006, "Том для файла был изменен извне, поэтому открытый файл стал недействительным."},
    {1167, "Устройство не подключено."},
    {1168, "Элемент не найден."},
    {1223, "Операция была отменена пользователем."},
    {1460, "Операция возвращена из-за истечения периода ожидания."},
};

// The scan is linear because the table is not fully sorted (1132 stands before 1004), so a binary
// search would miss entries. The result points to a constant literal: it must not be freed or
// changed, and null means the code has no text.
const char* FindSystemText(DWORD Code) {
  for (const auto& entry : SystemTexts)
    if (entry.Code == Code) return entry.Text;
  return nullptr;
}

}  // namespace

DWORD GetLastError() { return LastError; }
// Functions that succeed do not necessarily reset the code, so it is meaningful only right after a
// call that reports failure or is known to set it.
void SetLastError(DWORD Code) { LastError = Code; }

// Several errno values share one code, so the mapping cannot be reversed. Functions that know more
// about the failed call choose a finer code before falling back on this one.
DWORD ErrnoToError(int Errno) {
  switch (Errno) {
    case 0: return ERROR_SUCCESS;
    // The errno value alone does not tell a missing file from a missing folder; code that has the
    // path at hand can check which it is.
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EINVAL:
    case ERANGE: return ERROR_INVALID_PARAMETER;
    case ENOSPC: return ERROR_DISK_FULL;
    case EFBIG:
      return ERROR_FILE_TOO_LARGE;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY: return ERROR_BUSY;
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so a separate case label for it would not
    // compile.
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENODEV:
    case ENXIO: return ERROR_DEVICE_NOT_CONNECTED;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case EINTR:
    case ECANCELED: return ERROR_OPERATION_ABORTED;
    case EFAULT: return ERROR_NOACCESS;
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    case ENOEXEC: return ERROR_FILE_INVALID;
    case EIO: return ERROR_NOT_READY;
    // An errno without a mapping still becomes a nonzero code, so a failure is never reported as
    // success.
    default: return ERROR_INVALID_FUNCTION;
  }
}

// Call it straight after the failed system call, since any library call in between, even a cleanup
// one, may change errno.
void SetLastErrorFromErrno() { SetLastError(ErrnoToError(errno)); }

DWORD FormatMessageA(DWORD Flags, LPCVOID, DWORD MessageId, DWORD, LPSTR Buffer, DWORD Size, va_list*) {
  if (!(Flags & FORMAT_MESSAGE_FROM_SYSTEM) || !Buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The language parameter plays no part; there is a single set of texts.
  const char* text = FindSystemText(MessageId);
  if (!text) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  // The length is in bytes, not letters, and leaves out the terminating zero. A text of 32 bytes
  // gives 34.
  size_t length = std::strlen(text) + 2;  // with the "\r\n" the system appends
  // In this mode Size is not consulted, and Buffer is the address of the caller's pointer, not
  // character storage.
  if (Flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    char* block = static_cast<char*>(std::malloc(length + 1));
    if (!block) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(block, text, length - 2);
    // Three bytes are copied: the line ending and the literal's own terminating zero, for which
    // the block has its extra byte.
    std::memcpy(block + length - 2, "\r\n", 3);
    *reinterpret_cast<char**>(Buffer) = block;
    return DWORD(length);
  }
  // The zero must fit as well: a length of 34 needs a Size of at least 35. On failure nothing is
  // written to the buffer.
  if (length + 1 > Size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(Buffer, text, length - 2);
  std::memcpy(Buffer + length - 2, "\r\n", 3);
  return DWORD(length);
}

// The block must come from malloc, as those of FormatMessageA do. Null is accepted, because free
// ignores it, and the null result means success.
HANDLE LocalFree(HANDLE Memory) {
  std::free(Memory);
  return nullptr;
}
