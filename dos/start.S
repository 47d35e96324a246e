# The entry of a .COM program. DOS loads it at offset 0x100 of a segment,
# after the PSP, with CS = DS = ES = SS. The code gcc writes for -m16 is
# 32-bit code: it calls and returns with 32-bit return addresses, takes
# ES = DS, and addresses the stack through ESP, whose upper half must be
# zero.
	.code16
	.section .startup, "ax"
	.globl _start
_start:
	# The rest needs a 386: up to that check, 8086 instructions only. The
	# flags' bits 12-15 cannot be cleared on an 8086, and bits 12-14 not
	# set on a 286 in real mode.
	pushfw
	pushfw
	popw %ax
	andw $0x0fff, %ax
	pushw %ax
	popfw
	pushfw
	popw %ax
	andw $0xf000, %ax
	cmpw $0xf000, %ax
	je .Lno386
	movw $0x7000, %ax
	pushw %ax
	popfw
	pushfw
	popw %ax
	testw $0x7000, %ax
	jz .Lno386
	popfw

	# The segment from the PSP on must be ours: its word at offset 2 is the
	# first segment past the program's memory.
	movw 2, %ax
	movw %cs, %bx
	subw %bx, %ax
	cmpw $0x1000, %ax
	jb .Lno_memory

	movw %cs, %ax
	movw %ax, %ds
	movw %ax, %es
	movw %ax, %ss
	movl $__stack_top, %esp
	cld

	movw $__bss_start, %di
	movw $__bss_end, %cx
	subw %di, %cx
	xorw %ax, %ax
	rep stosb

	movw $__init_array_start, %si
1:	cmpw $__init_array_end, %si
	jae 2f
	calll *(%si)
	addw $4, %si
	jmp 1b
2:
	calll dosArguments
	pushl $dosArgv
	pushl %eax
	calll main
	pushl %eax
	calll dosEnd

.Lno386:
	popfw
	movw $.Lno386_message, %dx
	movw $.Lno386_end - .Lno386_message, %cx
	jmp .Lfail
.Lno_memory:
	movw $.Lno_memory_message, %dx
	movw $.Lno_memory_end - .Lno_memory_message, %cx
.Lfail:
	movw $2, %bx
	movb $0x40, %ah
	int $0x21
	movw $0x4cff, %ax
	int $0x21

.Lno386_message:
	.ascii "This program needs a 386 or later.\r\n"
.Lno386_end:
.Lno_memory_message:
	.ascii "Not enough memory: this program needs 64 KiB.\r\n"
.Lno_memory_end:

	.section .note.GNU-stack, "", @progbits
