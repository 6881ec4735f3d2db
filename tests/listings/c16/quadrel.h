/* The magazine's C runtime as its readers' compiler sees it, for compiling the listings with a
   16-bit int: declarations only, enough for the compiler to check every call. */
#ifndef QUADREL_H
#define QUADREL_H

#define far
#define isr

void putport(unsigned port, unsigned char value);
void putportw(unsigned port, unsigned value);
unsigned char getport(unsigned port);
/* A far pointer is segment:offset in a long; here only the compiler's view of it matters. */
#define FARPTR(segment, offset) ((void far *)(((unsigned long)(segment) << 16) | (unsigned)(offset)))

void (*vec_get(int number))(void);
void vec_set(int number, void (*handler)(void));
void cpu_cli(void);
void cpu_sti(void);
void brk_hook(void (*handler)(void));

#endif
