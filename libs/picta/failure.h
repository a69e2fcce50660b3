// The calling thread's reason for its last failure, behind img_failure_reason().
#ifndef PICTA_FAILURE_H_
#define PICTA_FAILURE_H_

namespace picta_detail {

// Records a printf-style reason for the calling thread; prints nothing.
void img_fail(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Records why a pixmap named name (possibly null) cannot be written: its suffix has no writer.
void img_fail_no_writer(const char *name);

// How many reasons the calling thread has recorded: a step that failed without recording one
// is told apart by comparing counts.
unsigned long img_fail_count(void);

} // namespace picta_detail

#endif
