// Demo script loading: one event a line, kept as a doubly linked list sorted by start time.
#include "dsys.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char *const token_separators = " \t\n\r";

static struct dsys_demo *read_script(FILE *fp, const char *fname);
static struct dsys_event *sort_evlist(struct dsys_event *list, int num_ev);
static struct dsys_event *merge_evlists(struct dsys_event *first, struct dsys_event *second);

// Opening does not wait for a writer on a FIFO: one with none reads as empty. A FIFO is
// then read with blocking reads, as a pipe is; a directory or a device is refused. On
// failure *reason says why.
static FILE *open_script(const char *fname, const char **reason)
{
	int fd = open(fname, O_RDONLY | O_NONBLOCK | O_NOCTTY);
	if(fd == -1) {
		*reason = strerror(errno);
		return 0;
	}
	struct stat st;
	FILE *fp = 0;
	if(fstat(fd, &st) == -1) {
		*reason = strerror(errno);
	} else if(S_ISDIR(st.st_mode)) {
		*reason = strerror(EISDIR);
	} else if(!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
		*reason = "not a regular file";
	} else if(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == -1 ||
	          !(fp = fdopen(fd, "r"))) {
		*reason = strerror(errno);
	}
	if(!fp) close(fd);
	return fp;
}

struct dsys_demo *dsys_open(const char *fname)
{
	const char *reason;
	FILE *fp = open_script(fname, &reason);
	if(!fp) {
		fprintf(stderr, "failed to open demoscript: %s: %s\n", fname, reason);
		return 0;
	}
	struct dsys_demo *demo = read_script(fp, fname);
	fclose(fp);
	return demo;
}

struct dsys_demo *dsys_open_stream(FILE *fp)
{
	return read_script(fp, "<unknown>");
}

void dsys_close(struct dsys_demo *demo)
{
	if(!demo) return;

	struct dsys_event *ev = demo->evlist;
	while(ev) {
		struct dsys_event *next_ev = ev->next;
		struct callback *cb = ev->cblist;
		while(cb) {
			struct callback *next_cb = cb->next;
			free(cb);
			cb = next_cb;
		}
		free(ev->name);
		free(ev);
		ev = next_ev;
	}
	free(demo);
}

// Cuts the next token out of *rest in place; null when none is left.
static char *next_token(char **rest)
{
	char *tok = *rest + strspn(*rest, token_separators);
	if(!*tok) return 0;

	char *end = tok + strcspn(tok, token_separators);
	*rest = *end ? end + 1 : end;
	*end = 0;
	return tok;
}

enum msec_result { MSEC_NONE, MSEC_OK, MSEC_RANGE };

// strtol's reading of a leading integer. Times that do not fit the clock's unsigned 32-bit
// milliseconds are refused: wrapped, -1 would mean a show of 49.7 days.
static msec_result parse_msec(const char *tok, uint32_t *msec)
{
	char *end;
	errno = 0;
	long val = strtol(tok, &end, 10);
	if(end == tok) return MSEC_NONE;
	if(errno == ERANGE || val < 0 || (unsigned long)val > UINT32_MAX) return MSEC_RANGE;
	*msec = (uint32_t)val;
	return MSEC_OK;
}

enum line_result { LINE_EMPTY, LINE_EVENT, LINE_ERROR, LINE_NOMEM };

// Parses one line; on LINE_EVENT *evp is a new event the caller owns.
static line_result parse_line(char *line, const char *fname, int lineno, struct dsys_event **evp)
{
	line += strspn(line, " \t\n\v\f\r");
	if(!*line || *line == '#') return LINE_EMPTY;
	line[strcspn(line, "\n\r#")] = 0;

	const char *error = 0;
	const char *range_error = "timestamp out of range";
	uint32_t t0, t1;
	char *name = 0;
	char *rest = line;
	char *tok = next_token(&rest);
	msec_result res = parse_msec(tok, &t0);

	if(res == MSEC_NONE) {
		error = "expected timestamp t0";
	} else if(res == MSEC_RANGE) {
		error = range_error;
	} else if(!(tok = next_token(&rest))) {
		error = "expected second timestamp or event name";
	} else if((res = parse_msec(tok, &t1)) == MSEC_RANGE) {
		error = range_error;
	} else if(res == MSEC_OK) {
		if(!(name = next_token(&rest))) error = "expected event name";
	} else {
		t1 = t0;
		name = tok;
	}
	if(error) {
		fprintf(stderr, "%s line: %d, error: %s\n", fname, lineno, error);
		return LINE_ERROR;
	}

	struct dsys_event *ev = (struct dsys_event *)calloc(1, sizeof *ev);
	if(!ev) {
		perror("read_script: failed to allocate memory for an event\n");
		return LINE_NOMEM;
	}
	if(!(ev->name = strdup(name))) {
		fprintf(stderr, "read_script: failed to allocate memory for the event name: %s\n", name);
		free(ev);
		return LINE_NOMEM;
	}
	ev->type = DSYS_SINGLE;
	ev->t0 = dsys_msec_to_dtime(t0);
	ev->t1 = dsys_msec_to_dtime(t1);
	ev->eval = t0 == t1 ? dsys_eval_step : dsys_eval_lerp;
	*evp = ev;
	return LINE_EVENT;
}

static struct dsys_demo *read_script(FILE *fp, const char *fname)
{
	struct dsys_demo *demo = (struct dsys_demo *)calloc(1, sizeof *demo);
	if(!demo) {
		perror("failed to allocate memory");
		return 0;
	}
	demo->src_tm = demo->start_tm = -1;
	demo->duration = 0;

	char buf[512];
	int lineno = 0;
	while(fgets(buf, sizeof buf, fp)) {
		struct dsys_event *ev;
		switch(parse_line(buf, fname, ++lineno, &ev)) {
		case LINE_EMPTY:
			continue;
		case LINE_ERROR:
		case LINE_NOMEM:
			dsys_close(demo);
			return 0;
		case LINE_EVENT:
			break;
		}
		// head insertion reverses the file; the merge undoes it for equal t0
		ev->next = demo->evlist;
		if(demo->evlist) demo->evlist->prev = ev;
		demo->evlist = ev;
		demo->num_ev++;
		if(ev->t1 > demo->duration) demo->duration = ev->t1;
	}
	// a read error is not the end of the script: what was read may be any part of it
	if(ferror(fp)) {
		fprintf(stderr, "failed to read demoscript: %s: %s\n", fname, strerror(errno));
		dsys_close(demo);
		return 0;
	}

	demo->evlist = sort_evlist(demo->evlist, demo->num_ev);
	return demo;
}

static struct dsys_event *sort_evlist(struct dsys_event *list, int num_ev)
{
	if(num_ev < 2) return list;

	int first_len = num_ev / 2;
	struct dsys_event *last_of_first = list;
	for(int i = 1; i < first_len; i++) {
		last_of_first = last_of_first->next;
	}
	struct dsys_event *second = last_of_first->next;
	last_of_first->next = 0;
	second->prev = 0;

	return merge_evlists(sort_evlist(list, first_len), sort_evlist(second, num_ev - first_len));
}

// Takes from the first list only when the second's head starts strictly later.
static struct dsys_event *merge_evlists(struct dsys_event *first, struct dsys_event *second)
{
	struct dsys_event *head = 0, *tail = 0;

	while(first && second) {
		struct dsys_event *ev;
		if(second->t0 > first->t0) {
			ev = first;
			first = first->next;
		} else {
			ev = second;
			second = second->next;
		}
		ev->prev = tail;
		if(tail) {
			tail->next = ev;
		} else {
			head = ev;
		}
		tail = ev;
	}

	struct dsys_event *rest = first ? first : second;
	if(rest) rest->prev = tail;
	if(tail) {
		tail->next = rest;
	} else {
		head = rest;
	}
	return head;
}
