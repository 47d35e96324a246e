/* A .COM program: one 64 KiB segment holds the PSP (256 bytes), the image
   that DOS loads after it at 0x100, the data that start.S zeroes, and the
   stack, which grows down from the top. DOS checks none of these limits,
   nor does an emulator, so the link does. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The stack: room for the deepest calls (dos/stack_depth.py checks them
   against this figure) and for the interrupts that run on it. */
dosStackSize = 0xc00;
__stack_top = 0xfff0;
dosPsp = 0;

SECTIONS
{
  . = 0x100;
  .text : { KEEP(*(.startup)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  }
  __image_end = .;
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    __bss_end = .;
  }
  /DISCARD/ : { *(.note*) *(.comment) *(.eh_frame*) *(.fini_array*) }
}

ASSERT(__image_end - 0x100 <= 0xff00, "the image does not fit in a .COM file")
ASSERT(__bss_end + dosStackSize <= __stack_top,
       "the data and the stack do not fit in the segment")
