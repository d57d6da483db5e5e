// The engine's own message texts, one per result code it produces.
#include "outside/bde/engine/engine.h"
#include <cstring>

namespace {
// Turns a result code into zero-ended text in the caller's buffer. A fixed table gives a general
// message for each code it lists, and the message kept from the last failure replaces it when that
// failure had the same code. A code found in neither place still gets a general sentence, so a
// call with a usable buffer answers BDE_OK whether or not the code is known.
struct Message { uint16_t code; const char* utf8; };
// UTF-8 here; handed out in the ANSI code page (1251).
const Message kMessages[] = {
    {BDE_OK, ""},
    {BDE_BOF, "Начало таблицы."},
    {BDE_EOF, "Конец таблицы."},
    {BDE_KEYORRECDELETED, "Запись или ключ удалены."},
    {BDE_NOCURRREC, "Нет текущей записи."},
    {BDE_RECNOTFOUND, "Запись или ключ не найдены."},
    {BDE_CANTFINDENGINE, "Не найдена библиотека ядра базы данных."},
    {BDE_CANTLOADENGINE, "Не удалось загрузить ядро базы данных."},
    {BDE_HEADERCORRUPT, "Повреждён заголовок таблицы."},
    {BDE_OSEACCES, "Нет доступа к файлу."},
    {BDE_KEYVIOL, "Нарушение уникальности ключа."},
    {BDE_NOSUCHTABLE, "Таблица не существует."},
    {BDE_INVALIDHNDL, "Неверный описатель."},
    {BDE_NOSUCHINDEX, "Индекс не существует."},
    {BDE_INVALIDPARAM, "Неверный параметр."},
    {BDE_INVALIDFIELDNAME, "Неверное имя поля."},
    {BDE_INVALIDDIR, "Неверная папка."},
    {BDE_NOSUCHFILE, "Файл не существует."},
    {BDE_INDEXOPEN, "Индекс уже открыт."},
    {BDE_NOTSUPPORTED, "Возможность не поддерживается."},
    {BDE_FLDLIMIT, "Недопустимая длина поля."},
    {BDE_LOCKED, "Запись заблокирована другим пользователем."},
    {BDE_FILELOCKED, "Таблица используется другим пользователем."},
    {BDE_PDOXUSRSBUSY, "Личная папка занята."},
    {BDE_RECLOCKED, "Запись заблокирована."},
    {BDE_DIRLOCKED, "Личная папка заблокирована другим сеансом."},
    {BDE_ALREADYLOCKED, "Запись уже заблокирована этим сеансом."},
    {BDE_NOTABLELOCKED, "Нет блокировки."},
    {BDE_NOTSUFFFIELDRIGHTS, "Недостаточно прав для изменения."},
    {BDE_QRYEMPTY, "Пустой запрос."},
    {BDE_QRYSYNTAX, "Ошибка в тексте запроса SQL."},
    {BDE_QRYNOTSUPPORTED, "Запрос SQL не поддерживается."},
    {BDE_INDEXOUTOFDATE, "Индекс устарел."},
    {BDE_INVALIDDATE, "Неверная дата."},
    {BDE_INVALIDFLDTYPE, "Неверный тип поля."},
    {BDE_NOTINITIALIZED, "Ядро базы данных не запущено."},
    {BDE_TABLEINUSE, "Таблица открыта."},
    {BDE_EXCEPTION, "Исключение в ядре базы данных."},
    {BDE_STILLINUSE, "Объект ещё используется."},
    {BDE_TABLEEXISTS, "Таблица уже существует."},
    {BDE_DATALOSS, "Текст нельзя записать в кодовой странице таблицы."},
    {BDE_QRYLIMIT, "Запрос остановлен: он превысил допустимое время, число шагов или объём ответа."},
};
}  // namespace

extern "C" uint16_t BDEAPI BdeGetErrorString(uint16_t code, char* text, uint32_t size) {
  if (!text || size == 0) return BDE_INVALIDPARAM;
  const char* msg = nullptr;
  // A null msg after the loop means the code is not listed; BDE_OK is listed with an empty text,
  // so it does not count as unknown.
  for (const Message& m : kMessages)
    if (m.code == code) msg = m.utf8;
  // the last failure's own message, when it is of this code
  const bde::ErrorContext& last = bde::LastError();
  // Success never picks up the text of an earlier failure. msg now points into the last error's
  // own string, which must stay unchanged until the conversion below.
  if (code != BDE_OK && last.code == code && !last.message.empty()) msg = last.message.c_str();
  std::string out = msg ? bde::FromUtf8(msg, 1251, nullptr) : "Ошибка ядра базы данных.";
  // The fallback sentence is still UTF-8 at this point, unlike a found message.
  if (!msg) out = bde::FromUtf8(out, 1251, nullptr);
  // a message, not a name: cut to the buffer rather than refused
  size_t n = std::min<size_t>(out.size(), size - 1);
  // Code page 1251 has one byte per character, so the cut never splits one: with size 8, "Таблица
  // открыта." becomes "Таблица" and the zero.
  memcpy(text, out.data(), n);
  text[n] = 0;
  return BDE_OK;
}
