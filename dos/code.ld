/* The code segment of the DOS executable: code, constants, variables and both stacks in one
   segment that starts at offset 0, the writer's header first. Everything must lie below 64 KiB:
   the program runs with CS = DS = ES = SS and 16-bit segment limits. */
ENTRY(zurg_start)
SECTIONS
{
  . = 0;
  .text : { KEEP(*(.text.header)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .init_array : { *(.init_array .init_array.*) *(.ctors .ctors.*) }
  .bss : { *(.bss .bss.*) *(COMMON) }
  . = ALIGN(16);
  __code_end = .;
  /DISCARD/ : { *(.eh_frame) *(.comment) *(.note .note.*) }
}
ASSERT(SIZEOF(.init_array) == 0, "static constructors: nothing would run them")
ASSERT(__code_end <= 0xFFF0, "the code segment must stay below 64 KiB")
