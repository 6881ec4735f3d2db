/* A .COM program: one flat segment loaded at offset 100h behind the program segment prefix. */
ENTRY(_start)
SECTIONS
{
  . = 0x100;
  .text : { *(.text .text.*) }
  /DISCARD/ : { *(.comment) *(.note .note.*) }
}
