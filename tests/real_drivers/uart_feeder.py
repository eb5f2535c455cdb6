"""The far end of the real-driver guest's 16550, played on the host: the guest's UART has a host
pseudo-terminal behind it, which no program in the guest can reach. A test asks through the shared
results folder: it leaves `uart-feed` holding a byte count, and the host sends that many bytes into
the UART as fast as qemu takes them, then answers with `uart-fed` holding how many went. Anything
the guest sends the other way is read and dropped, as by an instrument that does not listen.

Both sides write their file under another name first and rename it, so neither reads half a file."""
import os
import select
import time

REQUEST, ANSWER = "uart-feed", "uart-fed"
# A send that moves nothing for this long has met a UART that holds its sender back.
STALL = 5.0


def pattern(size):
    return bytes((i * 7 + i // 251) & 0xFF for i in range(size))


def write_file(folder, name, text):
    temporary = os.path.join(folder, "." + name)
    with open(temporary, "w") as file:
        file.write(text)
    os.rename(temporary, os.path.join(folder, name))


def serve(far, results):
    """Answers the guest's requests on the UART's far end (the host side of its pseudo-terminal)
    until the program ends."""
    request = os.path.join(results, REQUEST)
    os.set_blocking(far, False)
    while True:
        drop_what_arrives(far)
        if not os.path.exists(request):
            time.sleep(0.05)
            continue
        with open(request) as file:
            count = int(file.read())
        os.remove(request)
        write_file(results, ANSWER, str(send(far, pattern(count))))


def drop_what_arrives(far):
    try:
        while os.read(far, 65536):
            pass
    except (BlockingIOError, OSError):
        pass


def send(far, data):
    """Sends until done or stalled: the number of bytes that went."""
    done, moved = 0, time.monotonic()
    while done < len(data) and time.monotonic() - moved < STALL:
        select.select([], [far], [], 0.1)
        try:
            done += os.write(far, data[done:done + 65536])
            moved = time.monotonic()
        except BlockingIOError:
            pass
        drop_what_arrives(far)
    return done


def ask_for(results, count, timeout=120.0):
    """The guest's side: has the host send `count` bytes into the UART; how many went, or None
    when no answer came in time."""
    answer = os.path.join(results, ANSWER)
    if os.path.exists(answer):
        os.remove(answer)
    write_file(results, REQUEST, str(count))
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if os.path.exists(answer):
            with open(answer) as file:
                went = int(file.read())
            os.remove(answer)
            return went
        time.sleep(0.05)
    return None
