-- The server's schema, fifteenth step: run by the server's owner after the steps before it on a new server, and on a
-- server made before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users
-- and locks stay.
--
-- The server guards each kind of thing a login could do to the others, whatever the instance: no login changes a
-- project's tables, takes what another ticket holds, outlasts a bound, ends another's session for a wait of its own
-- making, or leaves behind what an upgrade would keep.

SET search_path = public;

-- ---- Bounds, per login: tickets, locks, tasks held, the length of a statement, a session kept out

INSERT INTO public.qv_settings (name, value) VALUES
  ('max_user_tickets', 16), ('max_user_tasks', 50), ('statement_seconds', 90), ('keep_out_seconds', 300)
  ON CONFLICT (name) DO NOTHING;

-- Temporary files of one session: a sort or a hash a login makes the server spill cannot fill its disk.
DO $$ BEGIN
  EXECUTE format('ALTER DATABASE %I SET temp_file_limit = %L', current_database(), '1GB');
END $$;

-- ---- Texts a login stores that other stations are shown

-- Without control characters (a line break and a tab are kept where the text has lines), zero-width, direction or
-- other layout characters: what a station shows of another's text reads as it was typed, on one line where it has one.
CREATE FUNCTION public.qv_clean_text(p_text text, p_lines boolean) RETURNS text LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog, pg_temp AS $$
  SELECT regexp_replace(coalesce(p_text, ''),
    CASE WHEN p_lines
      THEN '[\u0001-\u0008\u000b-\u001f\u007f-\u009f\u00ad\u061c\u180e\u200b-\u200f\u2028-\u202e\u2060-\u206f\ufeff\ufff9-\ufffb]'
      ELSE '[\u0001-\u001f\u007f-\u009f\u00ad\u061c\u180e\u200b-\u200f\u2028-\u202e\u2060-\u206f\ufeff\ufff9-\ufffb]'
    END, '', 'g')
$$;

-- A label (a machine, a station) is cut before it is looked at: a text of millions of characters costs no more than a
-- short one.
CREATE OR REPLACE FUNCTION public.qv_machine_label(p_machine text) RETURNS text LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT left(btrim(public.qv_clean_text(left(coalesce(p_machine, ''), 256), false)), 64)
$$;

-- A task's comment: at most 4000 characters, without what other stations should not be shown.
CREATE FUNCTION public.qv_comment_text(p_comment text) RETURNS text LANGUAGE plpgsql IMMUTABLE
SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF octet_length(p_comment) > 16000 OR length(p_comment) > 4000 THEN
    RAISE EXCEPTION 'a task''s comment holds at most 4000 characters' USING ERRCODE = '22001';
  END IF;
  RETURN public.qv_clean_text(p_comment, true);
END $$;

-- Every task written, through whichever function: its comment bounded and clean, a postponement of at most a week.
CREATE FUNCTION public.qv_bound_task() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF TG_OP = 'INSERT' OR NEW.comment IS DISTINCT FROM OLD.comment THEN
    NEW.comment := public.qv_comment_text(NEW.comment);
  END IF;
  IF NEW.postponed_until IS NOT NULL AND (TG_OP = 'INSERT' OR NEW.postponed_until IS DISTINCT FROM OLD.postponed_until)
     AND NEW.postponed_until > now() + interval '7 days' THEN
    RAISE EXCEPTION 'a task is postponed by at most a week' USING ERRCODE = '22023';
  END IF;
  RETURN NEW;
END $$;

-- A lock's station and a ticket's machine are labels, whoever writes them.
CREATE FUNCTION public.qv_bound_label() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF TG_TABLE_NAME = 'qv_locks' THEN
    NEW.station := public.qv_machine_label(NEW.station);
  ELSE
    NEW.machine := public.qv_machine_label(NEW.machine);
  END IF;
  RETURN NEW;
END $$;

-- What was stored before is made to fit first.
UPDATE public.qv_tasks SET comment = public.qv_clean_text(left(comment, 4000), true)
  WHERE length(comment) > 4000 OR comment <> public.qv_clean_text(comment, true);
UPDATE public.qv_tasks SET postponed_until = now() + interval '7 days'
  WHERE postponed_until > now() + interval '7 days';
UPDATE public.qv_locks SET station = public.qv_machine_label(station) WHERE station <> public.qv_machine_label(station);
UPDATE public.qv_ticket_machines SET machine = public.qv_machine_label(machine)
  WHERE machine <> public.qv_machine_label(machine);
DELETE FROM public.qv_ticket_machines WHERE machine = '';

CREATE TRIGGER qv_tasks_bounded BEFORE INSERT OR UPDATE ON public.qv_tasks
  FOR EACH ROW EXECUTE FUNCTION public.qv_bound_task();
CREATE TRIGGER qv_locks_bounded BEFORE INSERT OR UPDATE OF station ON public.qv_locks
  FOR EACH ROW EXECUTE FUNCTION public.qv_bound_label();
CREATE TRIGGER qv_ticket_machines_bounded BEFORE INSERT OR UPDATE OF machine ON public.qv_ticket_machines
  FOR EACH ROW EXECUTE FUNCTION public.qv_bound_label();
ALTER TABLE public.qv_tasks ADD CONSTRAINT qv_tasks_comment_bounded CHECK (length(comment) <= 4000);
ALTER TABLE public.qv_locks ADD CONSTRAINT qv_locks_station_bounded CHECK (length(station) <= 64);
ALTER TABLE public.qv_ticket_machines ADD CONSTRAINT qv_ticket_machines_machine_bounded CHECK (length(machine) <= 64);
-- A project's name is part of its address and shown in every list: one line, nothing hidden. Names given before
-- stay as they are until they are changed.
ALTER TABLE public.qv_projects ADD CONSTRAINT qv_projects_name_shown
  CHECK (name = btrim(public.qv_clean_text(name, false))) NOT VALID;

-- ---- Holds exclude each other across kinds and tickets

-- Who else holds the batch, or the document (with its batch), through a live ticket other than p_ticket (with no
-- ticket: other than the caller's): a lock of the batch or of the document; for a batch as a whole a task over it or a
-- lock of one of its documents, for a document the task it lies in. Answers that holder as the stations are shown it,
-- or NULL when nobody does. (A batch's documents may lie in several tasks, each holding its own.)
CREATE FUNCTION public.qv_other_holder(p_project bigint, p_ticket bigint, p_batch bigint, p_document bigint)
RETURNS text LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  holder text;
  s text := 'qv_project_' || p_project;
BEGIN
  SELECT k.user_name || '@' || l.station INTO holder FROM qv_locks l JOIN qv_tickets k ON k.id = l.ticket_id
    WHERE l.project_id = p_project AND k.expires >= now()
      AND CASE WHEN p_ticket IS NULL THEN k.user_name <> session_user ELSE l.ticket_id <> p_ticket END
      AND ((l.kind = 'B' AND l.object_id = p_batch) OR (l.kind = 'D' AND l.object_id = p_document))
    LIMIT 1;
  IF holder IS NOT NULL OR to_regclass(quote_ident(s) || '.qv_documents') IS NULL THEN
    RETURN holder;
  END IF;
  -- The schema's name is made from the project's key, never from its name.
  IF p_document IS NOT NULL THEN
    EXECUTE format('SELECT k.user_name || ''@'' || coalesce(m.machine, '''') FROM %I.qv_documents d '
                   'JOIN public.qv_tasks t ON t.id = d.task_id AND t.finished_at IS NULL '
                   'JOIN public.qv_tickets k ON k.id = t.ticket_id AND k.expires >= now() '
                   'LEFT JOIN public.qv_ticket_machines m ON m.ticket_id = k.id WHERE d.id = $1 '
                   'AND CASE WHEN $2::bigint IS NULL THEN k.user_name <> session_user ELSE k.id <> $2 END', s)
      INTO holder USING p_document, p_ticket;
    RETURN holder;
  END IF;
  IF p_batch IS NULL THEN
    RETURN NULL;
  END IF;
  SELECT k.user_name || '@' || coalesce(m.machine, '') INTO holder
    FROM qv_tickets k JOIN qv_tasks t ON t.ticket_id = k.id LEFT JOIN qv_ticket_machines m ON m.ticket_id = k.id
    WHERE t.project_id = p_project AND t.finished_at IS NULL AND k.expires >= now() AND p_batch = ANY (t.batch_ids)
      AND CASE WHEN p_ticket IS NULL THEN k.user_name <> session_user ELSE k.id <> p_ticket END
    LIMIT 1;
  IF holder IS NOT NULL OR NOT EXISTS (
       SELECT 1 FROM qv_locks l JOIN qv_tickets k ON k.id = l.ticket_id
       WHERE l.project_id = p_project AND l.kind = 'D' AND k.expires >= now()
         AND CASE WHEN p_ticket IS NULL THEN k.user_name <> session_user ELSE l.ticket_id <> p_ticket END) THEN
    RETURN holder;
  END IF;
  EXECUTE format('SELECT k.user_name || ''@'' || l.station FROM public.qv_locks l '
                 'JOIN public.qv_tickets k ON k.id = l.ticket_id JOIN %I.qv_documents d ON d.id = l.object_id '
                 'WHERE l.project_id = $1 AND l.kind = ''D'' AND d.batch_id = $2 AND k.expires >= now() '
                 'AND CASE WHEN $3::bigint IS NULL THEN k.user_name <> session_user ELSE l.ticket_id <> $3 END '
                 'LIMIT 1', s)
    INTO holder USING p_project, p_batch, p_ticket;
  RETURN holder;
END $$;

-- Whether a ticket other than p_ticket (with no ticket: another user's) has locked one of the batches or one of their
-- documents: a task over them is neither made nor handed out meanwhile. Tasks are not asked: the documents of a batch
-- may lie in several, each its own (the server checks them document by document).
CREATE FUNCTION public.qv_batches_locked_elsewhere(p_project bigint, p_batches bigint[], p_ticket bigint)
RETURNS boolean LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  locked boolean;
BEGIN
  IF cardinality(coalesce(p_batches, '{}')) = 0
     OR NOT EXISTS (SELECT 1 FROM qv_locks l JOIN qv_tickets k ON k.id = l.ticket_id
                    WHERE l.project_id = p_project AND l.kind IN ('B', 'D') AND k.expires >= now()
                      AND CASE WHEN p_ticket IS NULL THEN k.user_name <> session_user
                               ELSE l.ticket_id <> p_ticket END) THEN
    RETURN false;
  END IF;
  IF EXISTS (SELECT 1 FROM qv_locks l JOIN qv_tickets k ON k.id = l.ticket_id
             WHERE l.project_id = p_project AND l.kind = 'B' AND l.object_id = ANY (p_batches)
               AND k.expires >= now()
               AND CASE WHEN p_ticket IS NULL THEN k.user_name <> session_user ELSE l.ticket_id <> p_ticket END) THEN
    RETURN true;
  END IF;
  IF to_regclass(quote_ident('qv_project_' || p_project) || '.qv_documents') IS NULL THEN
    RETURN false;
  END IF;
  -- The schema's name is made from the project's key, never from its name.
  EXECUTE format('SELECT EXISTS (SELECT 1 FROM public.qv_locks l JOIN public.qv_tickets k ON k.id = l.ticket_id '
                 'JOIN %I.qv_documents d ON d.id = l.object_id WHERE l.project_id = $1 AND l.kind = ''D'' '
                 'AND d.batch_id = ANY ($2) AND k.expires >= now() '
                 'AND CASE WHEN $3::bigint IS NULL THEN k.user_name <> session_user ELSE l.ticket_id <> $3 END)',
                 'qv_project_' || p_project)
    INTO locked USING p_project, p_batches, p_ticket;
  RETURN locked;
END $$;

-- The batch of a document of the project, NULL when there is none.
CREATE FUNCTION public.qv_batch_of(p_project bigint, p_document bigint) RETURNS bigint LANGUAGE plpgsql STABLE
SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  batch bigint;
BEGIN
  IF to_regclass(quote_ident('qv_project_' || p_project) || '.qv_documents') IS NULL THEN
    RETURN NULL;
  END IF;
  EXECUTE format('SELECT d.batch_id FROM %I.qv_documents d WHERE d.id = $1', 'qv_project_' || p_project)
    INTO batch USING p_document;
  RETURN batch;
END $$;

-- How many objects the caller's live tickets hold, all of them together.
CREATE FUNCTION public.qv_caller_locks() RETURNS bigint LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT count(*) FROM qv_tickets k JOIN qv_locks l ON l.ticket_id = k.id
  WHERE k.user_name = session_user AND k.expires >= now()
$$;

-- Refuses another task for a login whose live tickets hold as many as a login may.
CREATE FUNCTION public.qv_check_user_tasks() RETURNS void LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF (SELECT count(*) FROM qv_tickets k JOIN qv_tasks t ON t.ticket_id = k.id
      WHERE k.user_name = session_user AND k.expires >= now() AND t.finished_at IS NULL)
     >= coalesce((SELECT s.value FROM qv_settings s WHERE s.name = 'max_user_tasks'), 50) THEN
    RAISE EXCEPTION 'user % holds as many tasks as a user may', session_user USING ERRCODE = '54000';
  END IF;
END $$;

-- A ticket more for a login that holds fewer live ones than a login may, on top of the limit of its client type.
CREATE OR REPLACE FUNCTION public.qv_acquire_ticket(p_client_type integer, p_user_role integer,
                                                    OUT ticket_id bigint, OUT lifetime_ms bigint)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  counted_type integer;
  max_tickets integer;
  free_place integer;
BEGIN
  PERFORM qv_require(qv_working_roles());
  counted_type := qv_ticket_client_type(p_client_type);
  PERFORM qv_sweep_tickets();
  IF (SELECT count(*) FROM qv_tickets k WHERE k.user_name = session_user AND k.expires >= now())
     >= coalesce((SELECT s.value FROM qv_settings s WHERE s.name = 'max_user_tickets'), 16) THEN
    RAISE EXCEPTION 'user % holds as many tickets as a user may', session_user USING ERRCODE = '54000';
  END IF;
  SELECT value INTO max_tickets FROM qv_settings WHERE name = 'max_tickets_' || counted_type;
  IF max_tickets IS NOT NULL THEN
    SELECT p.place INTO free_place FROM qv_ticket_places p
      WHERE p.client_type = counted_type AND p.place <= max_tickets
        AND (p.ticket_id IS NULL OR NOT EXISTS (SELECT 1 FROM qv_tickets k WHERE k.id = p.ticket_id
                                                                             AND k.expires >= now()))
      ORDER BY p.place LIMIT 1 FOR UPDATE SKIP LOCKED;
    -- Tickets taken before the limit was set hold no place, and count too.
    IF free_place IS NULL OR (SELECT count(*) FROM qv_tickets k WHERE k.client_type = counted_type
                                                                 AND k.expires >= now()) >= max_tickets THEN
      RAISE EXCEPTION 'at most % tickets of client type %', max_tickets, counted_type
        USING ERRCODE = 'QV001', DETAIL = max_tickets::text;
    END IF;
  END IF;
  INSERT INTO qv_tickets (client_type, user_name, user_role, expires)
    VALUES (counted_type, session_user, p_user_role, now() + qv_ticket_lifetime())
    RETURNING id, (extract(epoch FROM expires - now()) * 1000)::bigint INTO ticket_id, lifetime_ms;
  IF free_place IS NOT NULL THEN
    UPDATE qv_ticket_places p SET ticket_id = qv_acquire_ticket.ticket_id
      WHERE p.client_type = counted_type AND p.place = free_place;
  END IF;
END $$;

-- As before, taking a new task only for a login below its bound of held tasks, and none over a batch another ticket
-- has locked.
CREATE OR REPLACE FUNCTION public.qv_receive_task(p_ticket bigint, p_project bigint, p_stage integer, p_known bigint[],
                                                  OUT task_id bigint, OUT task_stage integer, OUT batch_ids bigint[],
                                                  OUT lifetime_ms bigint, OUT task_comment text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  worked integer[];
  caller oid := (SELECT r.oid FROM pg_roles r WHERE r.rolname = session_user);
BEGIN
  PERFORM qv_sweep_tickets();
  lifetime_ms := qv_keep_ticket(p_ticket);
  SELECT t.id, t.stage, t.batch_ids, t.comment INTO task_id, task_stage, batch_ids, task_comment FROM qv_tasks t
    WHERE t.ticket_id = p_ticket AND t.project_id = p_project AND (p_stage = -1 OR t.stage = p_stage)
      AND t.finished_at IS NULL AND NOT (t.id = ANY (coalesce(p_known, '{}')))
    ORDER BY t.taken_at, t.id LIMIT 1;
  IF task_id IS NOT NULL THEN
    RETURN;
  END IF;
  PERFORM qv_check_user_tasks();
  IF p_stage <> -1 THEN
    -- A task waits in a queue of its project (it refers to it), so the stage is worked when the caller's roles
    -- work it.
    IF NOT qv_caller_in(qv_stage_roles(p_stage)) THEN
      RETURN;
    END IF;
    -- The choice is made once: a subquery joined in the update may be scanned again for each row, and skipping the
    -- rows it has just locked it then picks a second task.
    WITH next AS MATERIALIZED (
        SELECT w.id FROM qv_tasks w WHERE w.project_id = p_project AND w.stage = p_stage
          AND w.ticket_id IS NULL AND w.finished_at IS NULL
          AND (w.postponed_until IS NULL OR w.postponed_until <= now())
          AND (w.assigned_user IS NULL OR w.assigned_user = caller)
          AND NOT qv_batches_locked_elsewhere(w.project_id, w.batch_ids, p_ticket)
        ORDER BY w.priority DESC, w.id LIMIT 1 FOR UPDATE SKIP LOCKED)
    UPDATE qv_tasks t SET ticket_id = p_ticket, taken_at = now(), postponed_until = NULL, postponed_by = NULL
      FROM next WHERE t.id = next.id
      RETURNING t.id, t.stage, t.batch_ids, t.comment INTO task_id, task_stage, batch_ids, task_comment;
    RETURN;
  END IF;
  -- Every task waits in a queue of its project, so the queues the caller works name the stages to take from.
  worked := ARRAY(SELECT q.stage FROM qv_queues q
                  WHERE q.project_id = p_project AND qv_caller_in(qv_stage_roles(q.stage)));
  WITH next AS MATERIALIZED (
      SELECT w.id FROM qv_tasks w WHERE w.project_id = p_project AND w.stage = ANY (worked)
        AND w.ticket_id IS NULL AND w.finished_at IS NULL
        AND (w.postponed_until IS NULL OR w.postponed_until <= now())
        AND (w.assigned_user IS NULL OR w.assigned_user = caller)
        AND NOT qv_batches_locked_elsewhere(w.project_id, w.batch_ids, p_ticket)
      ORDER BY w.priority DESC, w.id LIMIT 1 FOR UPDATE SKIP LOCKED)
  UPDATE qv_tasks t SET ticket_id = p_ticket, taken_at = now(), postponed_until = NULL, postponed_by = NULL
    FROM next WHERE t.id = next.id
    RETURNING t.id, t.stage, t.batch_ids, t.comment INTO task_id, task_stage, batch_ids, task_comment;
END $$;

CREATE OR REPLACE FUNCTION public.qv_take_task(p_ticket bigint, p_project bigint, p_task bigint,
                                               OUT task_id bigint, OUT task_stage integer, OUT batch_ids bigint[],
                                               OUT lifetime_ms bigint, OUT task_comment text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  PERFORM qv_sweep_tickets();
  lifetime_ms := qv_renew_ticket(p_ticket);
  PERFORM qv_check_user_tasks();
  WITH chosen AS MATERIALIZED (
      SELECT id FROM qv_tasks WHERE id = p_task AND project_id = p_project AND ticket_id IS NULL
        AND finished_at IS NULL AND qv_caller_in(qv_stage_roles(stage))
        AND (assigned_user IS NULL OR assigned_user = (SELECT oid FROM pg_roles WHERE rolname = session_user))
        AND NOT qv_batches_locked_elsewhere(qv_tasks.project_id, qv_tasks.batch_ids, p_ticket)
      FOR UPDATE SKIP LOCKED)
  UPDATE qv_tasks t SET ticket_id = p_ticket, taken_at = now(), postponed_until = NULL, postponed_by = NULL
    FROM chosen WHERE t.id = chosen.id
    RETURNING t.id, t.stage, t.batch_ids, t.comment INTO task_id, task_stage, batch_ids, task_comment;
END $$;

-- The lock for the caller's ticket, renewing it; answers '' when the ticket holds it now, otherwise the holder (user
-- and station) of the live ticket that holds it, its batch or one of its documents, through a lock or a task.
CREATE OR REPLACE FUNCTION public.qv_lock_object(p_ticket bigint, p_project bigint, p_kind "char", p_object bigint,
                                                 p_station text)
RETURNS text LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  holder text;
BEGIN
  PERFORM qv_sweep_tickets();
  PERFORM qv_renew_ticket(p_ticket);
  -- Held already: the ticket keeps it.
  UPDATE qv_locks l SET kept = true WHERE l.ticket_id = p_ticket AND l.project_id = p_project AND l.kind = p_kind
    AND l.object_id = p_object;
  IF FOUND THEN
    RETURN '';
  END IF;
  IF NOT qv_caller_in(ARRAY['qv_administrator']) AND NOT qv_caller_in_project(p_project) THEN
    RAISE EXCEPTION 'permission denied: % has no part in project %', session_user, p_project USING ERRCODE = '42501';
  END IF;
  IF p_kind IS NULL OR p_kind NOT IN ('B', 'D', 'T') THEN
    RAISE EXCEPTION 'no such kind of lock' USING ERRCODE = '22023';
  END IF;
  IF p_kind = 'T' AND NOT qv_caller_in(ARRAY['qv_setup', 'qv_administrator']) THEN
    RAISE EXCEPTION 'permission denied: % does not edit definitions', session_user USING ERRCODE = '42501';
  END IF;
  IF p_kind IN ('B', 'D') AND NOT qv_caller_in(ARRAY['qv_operator', 'qv_setup', 'qv_administrator'])
     AND NOT qv_ticket_covers(p_ticket, p_project, p_kind, p_object) THEN
    RAISE EXCEPTION 'permission denied: no task of ticket % covers that', p_ticket USING ERRCODE = '42501';
  END IF;
  IF qv_caller_locks() >= coalesce((SELECT s.value FROM qv_settings s WHERE s.name = 'max_locks'), 200) THEN
    RAISE EXCEPTION 'user % holds as many objects as a user may', session_user USING ERRCODE = '54000';
  END IF;
  IF NOT public.qv_try_object_lock(p_project, p_kind, p_object) THEN
    RETURN 'another station';
  END IF;
  IF p_kind = 'B' THEN
    holder := qv_other_holder(p_project, p_ticket, p_object, NULL);
  ELSIF p_kind = 'D' THEN
    holder := qv_other_holder(p_project, p_ticket, qv_batch_of(p_project, p_object), p_object);
  END IF;
  IF holder IS NOT NULL THEN
    RETURN holder;
  END IF;
  INSERT INTO qv_locks (project_id, kind, object_id, ticket_id, station)
    VALUES (p_project, p_kind, p_object, p_ticket, coalesce(p_station, ''))
    ON CONFLICT (project_id, kind, object_id) DO NOTHING;
  -- A write of the same station may have held it meanwhile: the station keeps it from now on.
  UPDATE qv_locks l SET kept = true WHERE l.ticket_id = p_ticket AND l.project_id = p_project AND l.kind = p_kind
    AND l.object_id = p_object AND NOT l.kept;
  SELECT CASE WHEN l.ticket_id = p_ticket THEN '' ELSE k.user_name || '@' || l.station END INTO holder
    FROM qv_locks l JOIN qv_tickets k ON k.id = l.ticket_id
    WHERE l.project_id = p_project AND l.kind = p_kind AND l.object_id = p_object;
  RETURN coalesce(holder, '');
END $$;

-- The batches a write names, held for the caller's ticket while it writes: none that another ticket holds (a task
-- over it, its lock or a lock of one of its documents), within the login's bound.
CREATE OR REPLACE FUNCTION public.qv_hold_for_write(p_ticket bigint, p_project bigint, p_kinds "char"[], p_ids bigint[],
                                                    p_station text)
RETURNS bigint[] LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  batch bigint;
  taken bigint[] := '{}';
  bound bigint := coalesce((SELECT s.value FROM qv_settings s WHERE s.name = 'max_locks'), 200);
BEGIN
  PERFORM qv_require(qv_working_roles());
  IF NOT EXISTS (SELECT 1 FROM qv_tickets k WHERE k.id = p_ticket AND k.user_name = session_user
                 AND k.expires >= now()) THEN
    RAISE EXCEPTION 'ticket % is gone: expired, or not the caller''s', p_ticket USING ERRCODE = 'QV002';
  END IF;
  IF NOT qv_caller_in(ARRAY['qv_administrator']) AND NOT qv_caller_in_project(p_project) THEN
    RAISE EXCEPTION 'permission denied: % has no part in project %', session_user, p_project USING ERRCODE = '42501';
  END IF;
  FOREACH batch IN ARRAY qv_content_batches(p_project, p_kinds, p_ids) LOOP
    IF qv_other_holder(p_project, p_ticket, batch, NULL) IS NOT NULL THEN
      RAISE EXCEPTION '% is held by another station', qv_content_name(p_project, 'B', batch)
        USING ERRCODE = 'QV007', DETAIL = qv_content_name(p_project, 'B', batch);
    END IF;
    CONTINUE WHEN qv_ticket_covers(p_ticket, p_project, 'B', batch);
    UPDATE qv_locks l SET writes = l.writes + 1
      WHERE l.project_id = p_project AND l.kind = 'B' AND l.object_id = batch AND l.ticket_id = p_ticket;
    IF FOUND THEN
      taken := taken || batch;
      CONTINUE;
    END IF;
    IF NOT qv_caller_in(ARRAY['qv_operator', 'qv_setup', 'qv_administrator']) THEN
      RAISE EXCEPTION 'permission denied: no task of ticket % covers batch %', p_ticket, batch USING ERRCODE = '42501';
    END IF;
    IF qv_caller_locks() >= bound THEN
      RAISE EXCEPTION 'user % holds as many objects as a user may', session_user USING ERRCODE = '54000';
    END IF;
    IF public.qv_try_object_lock(p_project, 'B', batch) THEN
      -- Taken meanwhile by another connection of the same station (its worker, its window): counted once more.
      UPDATE qv_locks l SET writes = l.writes + 1
        WHERE l.project_id = p_project AND l.kind = 'B' AND l.object_id = batch AND l.ticket_id = p_ticket;
      IF FOUND THEN
        taken := taken || batch;
        CONTINUE;
      END IF;
      -- A lock whose ticket expired holds nothing any more; its station's writes are fenced.
      DELETE FROM qv_locks l USING qv_tickets k
        WHERE k.id = l.ticket_id AND k.expires < now() AND l.project_id = p_project AND l.kind = 'B'
          AND l.object_id = batch;
      INSERT INTO qv_locks (project_id, kind, object_id, ticket_id, station, kept, writes)
        VALUES (p_project, 'B', batch, p_ticket, coalesce(p_station, ''), false, 1)
        ON CONFLICT (project_id, kind, object_id) DO NOTHING;
      IF FOUND THEN
        taken := taken || batch;
        CONTINUE;
      END IF;
    END IF;
    RAISE EXCEPTION '% is held by another station', qv_content_name(p_project, 'B', batch)
      USING ERRCODE = 'QV007', DETAIL = qv_content_name(p_project, 'B', batch);
  END LOOP;
  RETURN taken;
END $$;

-- A new waiting task over batches nobody else holds: no other open task keeps their documents, no other station has
-- locked one of them or of their documents.
CREATE OR REPLACE FUNCTION public.qv_create_task(p_project bigint, p_stage integer, p_priority integer,
                                                 p_batch_ids bigint[], p_comment text, p_user bigint,
                                                 p_documents integer DEFAULT 0) RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  id bigint;
  batch bigint;
BEGIN
  IF p_stage = 1000 THEN
    PERFORM qv_require(ARRAY['qv_operator', 'qv_setup', 'qv_administrator', 'qv_validator', 'qv_senior_corrector']);
  ELSE
    PERFORM qv_require(ARRAY['qv_operator', 'qv_setup', 'qv_administrator']);
  END IF;
  IF NOT qv_caller_in(ARRAY['qv_administrator']) AND NOT qv_caller_in_project(p_project) THEN
    RAISE EXCEPTION 'permission denied: % has no part in project %', session_user, p_project USING ERRCODE = '42501';
  END IF;
  PERFORM qv_check_put_work(p_project, p_stage, 0, p_priority, p_batch_ids);
  IF coalesce(p_user, -1) <> -1
     AND NOT EXISTS (SELECT 1 FROM qv_queue_users(p_project, p_stage) u WHERE u.user_id = p_user) THEN
    RAISE EXCEPTION 'user % does not work the queue of stage %', p_user, p_stage USING ERRCODE = '22023';
  END IF;
  PERFORM qv_check_batches_free(p_project, p_stage, p_batch_ids);
  FOREACH batch IN ARRAY coalesce(p_batch_ids, '{}') LOOP
    IF qv_batches_locked_elsewhere(p_project, ARRAY[batch], NULL) THEN
      RAISE EXCEPTION '% is held by another station', qv_content_name(p_project, 'B', batch)
        USING ERRCODE = 'QV007', DETAIL = qv_content_name(p_project, 'B', batch);
    END IF;
  END LOOP;
  INSERT INTO qv_tasks (project_id, stage, priority, batch_ids, comment, assigned_user, document_count)
    VALUES (p_project, p_stage, greatest(p_priority, 0), coalesce(p_batch_ids, '{}'), coalesce(p_comment, ''),
            CASE WHEN coalesce(p_user, -1) = -1 THEN NULL ELSE p_user::oid END, greatest(coalesce(p_documents, 0), 0))
    RETURNING qv_tasks.id INTO id;
  RETURN id;
END $$;

-- The batches join the exception task's items: batches of the project that no other station holds. With p_from_task
-- (held by the caller's ticket) that task's batches join too and the task ends there: its work goes on in the
-- exception task. The caller moves the documents in the same transaction.
CREATE OR REPLACE FUNCTION public.qv_add_to_exception_task(p_task bigint, p_project bigint, p_batch_ids bigint[],
                                                           p_from_task bigint, p_ticket bigint) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  from_task qv_tasks;
  added bigint[] := ARRAY(SELECT DISTINCT b FROM unnest(coalesce(p_batch_ids, '{}')) b WHERE b IS NOT NULL);
  batch bigint;
  missing bigint;
BEGIN
  PERFORM qv_waiting_exception_task(p_task, p_project);
  IF cardinality(added) > 0 THEN
    IF to_regclass(quote_ident('qv_project_' || p_project) || '.qv_batches') IS NULL THEN
      RAISE EXCEPTION 'project % has no batches', p_project USING ERRCODE = '22023';
    END IF;
    -- The schema's name is made from the project's key, never from its name.
    EXECUTE format('SELECT min(b) FROM unnest($1::bigint[]) b WHERE NOT EXISTS (SELECT 1 FROM %I.qv_batches x '
                   'WHERE x.id = b)', 'qv_project_' || p_project)
      INTO missing USING added;
    IF missing IS NOT NULL THEN
      RAISE EXCEPTION 'batch % is no batch of project %', missing, p_project USING ERRCODE = '22023';
    END IF;
    FOREACH batch IN ARRAY added LOOP
      IF qv_other_holder(p_project, NULL, batch, NULL) IS NOT NULL THEN
        RAISE EXCEPTION '% is held by another station', qv_content_name(p_project, 'B', batch)
          USING ERRCODE = 'QV007', DETAIL = qv_content_name(p_project, 'B', batch);
      END IF;
    END LOOP;
  END IF;
  IF p_from_task IS NOT NULL THEN
    IF p_from_task = p_task THEN
      RAISE EXCEPTION 'a task is not added to itself' USING ERRCODE = '22023';
    END IF;
    from_task := qv_held_task(p_from_task, p_ticket);
    IF from_task.project_id <> p_project THEN
      RAISE EXCEPTION 'task % is of another project', p_from_task USING ERRCODE = '22023';
    END IF;
    added := added || from_task.batch_ids;
    UPDATE qv_tasks SET ticket_id = NULL, taken_at = NULL, completed_by = p_ticket, finished_at = now()
      WHERE id = p_from_task;
  END IF;
  UPDATE qv_tasks SET batch_ids = ARRAY(SELECT DISTINCT b FROM unnest(batch_ids || added) b ORDER BY b)
    WHERE id = p_task;
END $$;

-- Documents go to a stage, with or without a task. Into a task, on every path: a document joins only from no open
-- task, from that task itself, or at the exceptions from a task waiting in its queue (for the roles that look after
-- exceptions) or one the caller's own ticket holds; never one whose batch or document another station holds.
CREATE OR REPLACE FUNCTION public.qv_mark_documents(p_project bigint, p_stage integer, p_task bigint,
                                                    p_document_ids bigint[], p_batch_ids bigint[],
                                                    p_from_task bigint DEFAULT NULL::bigint) RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  s text := 'qv_project_' || p_project;
  task public.qv_tasks;
  from_task public.qv_tasks;
  from_position integer;
  moved integer;
  holder bigint;
  held text;
BEGIN
  PERFORM public.qv_require(public.qv_working_roles());
  IF NOT public.qv_at_work(p_project) THEN
    RAISE EXCEPTION '% holds no live ticket', session_user USING ERRCODE = 'QV002';
  END IF;
  IF to_regnamespace(s) IS NULL OR NOT EXISTS (SELECT 1 FROM public.qv_queues q WHERE q.project_id = p_project
                                                AND q.stage = p_stage) THEN
    RAISE EXCEPTION 'project % has no queue of stage %', p_project, p_stage USING ERRCODE = '23503';
  END IF;
  IF coalesce(p_task, 0) <> 0 THEN
    SELECT * INTO task FROM public.qv_tasks t WHERE t.id = p_task AND t.project_id = p_project AND t.stage = p_stage
      AND t.finished_at IS NULL;
    IF task.id IS NULL THEN
      RAISE EXCEPTION 'task % does not wait at stage %', p_task, p_stage USING ERRCODE = 'QV004';
    END IF;
    PERFORM public.qv_check_put_work(p_project, p_stage, 0, -1, task.batch_ids);
    IF p_from_task IS NOT NULL THEN
      -- Handed over by this caller's ticket in this transaction: finished, completed by a ticket of the caller.
      SELECT t.* INTO from_task FROM public.qv_tasks t JOIN public.qv_tickets k ON k.id = t.completed_by
        WHERE t.id = p_from_task AND t.project_id = p_project AND k.user_name = session_user AND k.expires >= now();
      IF from_task.id IS NULL THEN
        RAISE EXCEPTION 'task % is not held by ticket %', p_from_task, NULL USING ERRCODE = 'QV003';
      END IF;
      EXECUTE format('SELECT min(d.id) FROM %I.qv_documents d WHERE d.task_id = $1 AND d.batch_id = ANY ($2) '
                     'AND public.qv_other_holder($3, NULL, d.batch_id, d.id) IS NOT NULL', s)
        INTO holder USING p_from_task, task.batch_ids, p_project;
      IF holder IS NOT NULL THEN
        held := public.qv_content_name(p_project, 'D', holder);
        RAISE EXCEPTION '% is held by another station', held USING ERRCODE = 'QV007', DETAIL = held;
      END IF;
      EXECUTE format('UPDATE %I.qv_documents d SET stage = $1, task_id = $2 WHERE d.task_id = $3 '
                     'AND d.batch_id = ANY ($4)', s)
        USING p_stage, p_task, p_from_task, task.batch_ids;
      GET DIAGNOSTICS moved = ROW_COUNT;
      RETURN moved;
    END IF;
    -- A task made in this transaction takes no document another open task holds (locked against another station's
    -- send meanwhile); documents joining an exception task that waits are the exception roles' to move.
    IF task.created_at = now() THEN
      EXECUTE format('SELECT min(d.task_id) FROM (SELECT d.task_id FROM %I.qv_documents d WHERE d.id = ANY ($1) '
                     'ORDER BY d.id FOR NO KEY UPDATE) d '
                     'WHERE d.task_id <> $2 AND public.qv_task_keeps_documents(d.task_id, $3, $4)', s)
        INTO holder USING p_document_ids, p_task, p_project, p_stage;
      IF holder IS NOT NULL THEN
        RAISE EXCEPTION 'a document lies in open task % already', holder USING ERRCODE = 'QV006',
          DETAIL = holder::text;
      END IF;
    END IF;
    -- Whenever the task was made.
    EXECUTE format('SELECT min(t.id) FROM %I.qv_documents d JOIN public.qv_tasks t ON t.id = d.task_id '
                   'WHERE d.id = ANY ($1) AND t.id <> $2 AND t.finished_at IS NULL '
                   'AND NOT ($3 = 1000 AND ((t.ticket_id IS NULL '
                   '                         AND public.qv_caller_in(public.qv_exception_roles())) '
                   '                        OR EXISTS (SELECT 1 FROM public.qv_tickets k WHERE k.id = t.ticket_id '
                   '                                   AND k.user_name = session_user AND k.expires >= now())))', s)
      INTO holder USING p_document_ids, p_task, p_stage;
    IF holder IS NOT NULL THEN
      RAISE EXCEPTION 'a document lies in open task % already', holder USING ERRCODE = 'QV006', DETAIL = holder::text;
    END IF;
    EXECUTE format('SELECT min(d.id) FROM %I.qv_documents d WHERE d.id = ANY ($1) '
                   'AND public.qv_other_holder($2, NULL, d.batch_id, d.id) IS NOT NULL', s)
      INTO holder USING p_document_ids, p_project;
    IF holder IS NOT NULL THEN
      held := public.qv_content_name(p_project, 'D', holder);
      RAISE EXCEPTION '% is held by another station', held USING ERRCODE = 'QV007', DETAIL = held;
    END IF;
    EXECUTE format('UPDATE %I.qv_documents d SET stage = $1, task_id = $2 FROM unnest($3::bigint[], $4::bigint[]) '
                   'AS k(id, batch_id) WHERE d.id = k.id AND d.batch_id = k.batch_id AND d.batch_id = ANY ($5)', s)
      USING p_stage, p_task, p_document_ids, p_batch_ids, task.batch_ids;
    GET DIAGNOSTICS moved = ROW_COUNT;
    RETURN moved;
  END IF;
  -- Documents of an open task stay in it unless the caller's own live ticket holds that task: sent without a task,
  -- they would leave a task waiting for another station, or held by one.
  EXECUTE format('SELECT min(d.task_id) FROM %I.qv_documents d JOIN public.qv_tasks t ON t.id = d.task_id '
                 'WHERE d.id = ANY ($1) AND t.finished_at IS NULL AND NOT EXISTS (SELECT 1 FROM public.qv_tickets k '
                 'WHERE k.id = t.ticket_id AND k.user_name = session_user AND k.expires >= now())', s)
    INTO holder USING p_document_ids;
  IF holder IS NOT NULL THEN
    RAISE EXCEPTION 'a document lies in open task % already', holder USING ERRCODE = 'QV006', DETAIL = holder::text;
  END IF;
  EXECUTE format('SELECT coalesce(max(q.position), 0) FROM %I.qv_documents d JOIN public.qv_queues q '
                 'ON q.project_id = $1 AND q.stage = d.stage WHERE d.id = ANY ($2)', s)
    INTO from_position USING p_project, p_document_ids;
  PERFORM public.qv_check_put_work(p_project, p_stage, from_position, -1, p_batch_ids);
  -- The caller holds their batches or documents (a task, a lock), or is one who may hold them; no other station does.
  EXECUTE format('UPDATE %I.qv_documents d SET stage = $1, task_id = 0 FROM unnest($2::bigint[], $3::bigint[]) '
                 'AS k(id, batch_id) WHERE d.id = k.id AND d.batch_id = k.batch_id '
                 'AND NOT public.qv_held_by_others($4, d.batch_id, d.id) '
                 'AND public.qv_other_holder($4, NULL, d.batch_id, d.id) IS NULL '
                 'AND (public.qv_held_by_caller($4, d.batch_id, d.id) '
                 'OR public.qv_caller_in(ARRAY[''qv_operator'', ''qv_setup'', ''qv_administrator'']))', s)
    USING p_stage, p_document_ids, p_batch_ids, p_project;
  GET DIAGNOSTICS moved = ROW_COUNT;
  RETURN moved;
END $$;

-- A document's batch is part of its workflow: a document of an open task moves only to another batch of that task,
-- and only by the station that holds the task.
CREATE OR REPLACE FUNCTION public.qv_guard_workflow() RETURNS trigger LANGUAGE plpgsql
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  project bigint := substring(TG_TABLE_SCHEMA FROM '^qv_project_([0-9]+)$')::bigint;
  batch_priority bigint := 0;
  task public.qv_tasks;
BEGIN
  IF current_user = 'qv_project_owner' OR project IS NULL OR public.qv_making_project(project) THEN
    RETURN NEW;
  END IF;
  -- A document may carry what its batch was given.
  IF TG_TABLE_NAME = 'qv_documents' AND NEW.priority > 2 THEN
    EXECUTE format('SELECT coalesce(max(b.priority), 0) FROM %I.qv_batches b WHERE b.id = $1', TG_TABLE_SCHEMA)
      INTO batch_priority USING NEW.batch_id;
  END IF;
  IF NEW.priority > greatest(2, batch_priority) AND (TG_OP = 'INSERT' OR NEW.priority > OLD.priority)
     AND NOT public.qv_caller_in(ARRAY['qv_setup', 'qv_senior_corrector', 'qv_administrator']) THEN
    RAISE EXCEPTION 'permission denied: % may not give priority %', session_user, NEW.priority USING ERRCODE = '42501';
  END IF;
  IF TG_TABLE_NAME <> 'qv_documents' THEN
    RETURN NEW;
  END IF;
  IF (TG_OP = 'INSERT' AND (NEW.stage <> 0 OR NEW.task_id <> 0))
     OR (TG_OP = 'UPDATE' AND (NEW.stage <> OLD.stage OR NEW.task_id <> OLD.task_id)) THEN
    RAISE EXCEPTION 'permission denied: a document''s stage changes only through the server' USING ERRCODE = '42501';
  END IF;
  IF TG_OP = 'UPDATE' AND NEW.batch_id <> OLD.batch_id AND OLD.task_id <> 0 THEN
    SELECT t.* INTO task FROM public.qv_tasks t WHERE t.id = OLD.task_id AND t.finished_at IS NULL;
    IF task.id IS NOT NULL AND NOT (NEW.batch_id = ANY (task.batch_ids)
                                    AND EXISTS (SELECT 1 FROM public.qv_tickets k WHERE k.id = task.ticket_id
                                                AND k.user_name = session_user AND k.expires >= now())) THEN
      RAISE EXCEPTION 'permission denied: a document of open task % moves only within its task, by its holder',
        task.id USING ERRCODE = '42501';
    END IF;
  END IF;
  IF NEW.is_verified <> 0 AND (TG_OP = 'INSERT' OR OLD.is_verified = 0)
     AND NOT public.qv_caller_in(ARRAY['qv_verifier', 'qv_validator', 'qv_senior_corrector', 'qv_setup',
                                       'qv_administrator']) THEN
    RAISE EXCEPTION 'permission denied: % does not verify', session_user USING ERRCODE = '42501';
  END IF;
  IF ((TG_OP = 'INSERT' AND NEW.is_exported <> 0) OR (TG_OP = 'UPDATE' AND NEW.is_exported <> OLD.is_exported))
     AND NOT public.qv_caller_in(public.qv_stage_roles(800) || ARRAY['qv_validator', 'qv_senior_corrector']) THEN
    RAISE EXCEPTION 'permission denied: % does not export', session_user USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END $$;

-- ---- Ending sessions: only for holding up the program's own waits, never an administrator's, kept out a while

-- Logins ended for holding up the others, kept out (no new connection) until `until`; the administrator sees them
-- here and lets one in again with qv_let_in.
CREATE TABLE public.qv_kept_out (
  user_name name PRIMARY KEY,
  since timestamptz NOT NULL DEFAULT now(),
  until timestamptz NOT NULL,
  -- The number of connections the user had, given back when it is let in.
  connections integer NOT NULL
);
ALTER TABLE public.qv_kept_out OWNER TO qv_owner;
REVOKE ALL ON public.qv_kept_out FROM PUBLIC;
GRANT SELECT ON public.qv_kept_out TO qv_administrator;
GRANT SELECT, INSERT, UPDATE, DELETE ON public.qv_kept_out TO qv_user_admin;

-- The login takes no new connection for the server's "keep_out_seconds".
CREATE FUNCTION public.qv_keep_out(p_name name) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  given integer;
  first boolean;
BEGIN
  SELECT r.rolconnlimit INTO given FROM pg_roles r
    WHERE r.rolname = p_name AND r.rolcanlogin AND NOT r.rolsuper AND NOT pg_has_role(r.oid, 'qv_administrator', 'MEMBER')
      AND EXISTS (SELECT 1 FROM unnest(public.qv_working_roles()) g WHERE pg_has_role(r.oid, g, 'MEMBER'));
  IF NOT FOUND THEN
    RETURN;
  END IF;
  -- A second ending meanwhile waits for the first's row and only moves the time on.
  INSERT INTO public.qv_kept_out AS o (user_name, until, connections)
    VALUES (p_name, now() + make_interval(secs => coalesce(
              (SELECT s.value FROM public.qv_settings s WHERE s.name = 'keep_out_seconds'), 300)), given)
    ON CONFLICT (user_name) DO UPDATE SET until = EXCLUDED.until
    RETURNING o.xmax = 0 INTO first;
  IF first THEN
    EXECUTE format('ALTER ROLE %I CONNECTION LIMIT 0', p_name);
  END IF;
END $$;

-- Lets a login kept out in again with its own number of connections: by name for the administrator, every one whose
-- time is up for a sweep (p_name NULL).
CREATE FUNCTION public.qv_let_in(p_name text) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  r record;
BEGIN
  IF p_name IS NOT NULL THEN
    PERFORM public.qv_require(ARRAY['qv_administrator']);
  END IF;
  FOR r IN DELETE FROM public.qv_kept_out o WHERE (p_name IS NULL AND o.until < now()) OR o.user_name = p_name
           RETURNING o.user_name, o.connections LOOP
    IF EXISTS (SELECT 1 FROM pg_roles x WHERE x.rolname = r.user_name) THEN
      EXECUTE format('ALTER ROLE %I CONNECTION LIMIT %s', r.user_name, r.connections);
    END IF;
  END LOOP;
END $$;

-- The sessions of the program's logins that have held up one of the program's own waits for longer than the server's
-- "block_seconds" end, and their logins are kept out a while. A wait of the program: for a row, or for a table in a
-- mode the program's statements take (reading, writing); a wait the caller made itself (a LOCK TABLE queued behind
-- another) holds nobody up but itself. An administrator's session is never ended.
CREATE OR REPLACE FUNCTION public.qv_end_blockers() RETURNS integer LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  bound interval := make_interval(secs => coalesce(
      (SELECT s.value FROM public.qv_settings s WHERE s.name = 'block_seconds'), 20));
  ended integer := 0;
  blocker record;
BEGIN
  PERFORM public.qv_require(public.qv_working_roles());
  -- Every sweep asks: the list of the server's sessions answers at once, where the lock table is read under all of
  -- its locks; it is read only when a statement has waited for a lock that long.
  IF NOT EXISTS (SELECT 1 FROM pg_stat_activity a WHERE a.datname = current_database() AND a.wait_event_type = 'Lock'
                 AND a.query_start < clock_timestamp() - bound) THEN
    RETURN 0;
  END IF;
  FOR blocker IN
    SELECT DISTINCT b.pid, r.rolname FROM pg_locks w CROSS JOIN LATERAL unnest(pg_blocking_pids(w.pid)) AS b(pid)
      JOIN pg_stat_activity a ON a.pid = b.pid JOIN pg_roles r ON r.oid = a.usesysid
    WHERE NOT w.granted AND w.waitstart < clock_timestamp() - bound AND b.pid <> pg_backend_pid()
      AND (w.locktype IN ('transactionid', 'tuple')
           OR (w.locktype = 'relation' AND w.mode IN ('AccessShareLock', 'RowShareLock', 'RowExclusiveLock')))
      AND a.datname = current_database() AND NOT r.rolsuper
      AND NOT pg_has_role(r.oid, 'qv_administrator', 'MEMBER')
      AND EXISTS (SELECT 1 FROM unnest(public.qv_working_roles()) g WHERE pg_has_role(r.oid, g, 'MEMBER'))
  LOOP
    IF pg_terminate_backend(blocker.pid) THEN
      ended := ended + 1;
      PERFORM public.qv_keep_out(blocker.rolname);
    END IF;
  END LOOP;
  RETURN ended;
END $$;

-- A statement of a program's login that runs longer than the server's "statement_seconds" is cancelled: a function's
-- own statement_timeout bounds nothing once it runs inside a statement the caller's timeouts leave unbounded. An
-- administrator's statement runs on.
CREATE FUNCTION public.qv_end_long_statements() RETURNS integer LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  bound interval := make_interval(secs => coalesce(
      (SELECT s.value FROM public.qv_settings s WHERE s.name = 'statement_seconds'), 90));
  ended integer := 0;
  running integer;
BEGIN
  FOR running IN
    SELECT a.pid FROM pg_stat_activity a JOIN pg_roles r ON r.oid = a.usesysid
    WHERE a.datname = current_database() AND a.state = 'active' AND a.pid <> pg_backend_pid()
      AND a.query_start < clock_timestamp() - bound AND NOT r.rolsuper
      AND NOT pg_has_role(r.oid, 'qv_administrator', 'MEMBER')
      AND EXISTS (SELECT 1 FROM unnest(public.qv_working_roles()) g WHERE pg_has_role(r.oid, g, 'MEMBER'))
  LOOP
    IF pg_cancel_backend(running) THEN
      ended := ended + 1;
    END IF;
  END LOOP;
  RETURN ended;
END $$;

-- Each session's sweeps, at most once a second: sessions holding up the others end, statements past the bound are
-- cancelled, logins whose time out is up are let in again.
CREATE OR REPLACE FUNCTION public.qv_sweep_tickets() RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  swept bigint;
  checked text := current_setting('qv.blockers_checked_at', true);
  now_s double precision := extract(epoch FROM clock_timestamp());
  due boolean := true;
BEGIN
  IF checked ~ '^[0-9]{1,12}(\.[0-9]*)?$' THEN
    due := checked::double precision NOT BETWEEN now_s - 1 AND now_s;
  END IF;
  IF due THEN
    PERFORM qv_end_blockers();
    PERFORM qv_end_long_statements();
    IF EXISTS (SELECT 1 FROM qv_kept_out o WHERE o.until < now()) THEN
      PERFORM qv_let_in(NULL);
    END IF;
    PERFORM set_config('qv.blockers_checked_at', now_s::text, false);
  END IF;
  UPDATE qv_tasks t SET ticket_id = NULL, taken_at = NULL
    WHERE t.id IN (SELECT w.id FROM qv_tasks w JOIN qv_tickets k ON k.id = w.ticket_id
                   WHERE k.expires < now() FOR UPDATE OF w SKIP LOCKED);
  DELETE FROM qv_tickets WHERE id IN (SELECT k.id FROM qv_tickets k WHERE k.expires < now()
                                        AND NOT EXISTS (SELECT 1 FROM qv_tasks w WHERE w.ticket_id = k.id)
                                      FOR UPDATE OF k SKIP LOCKED);
  GET DIAGNOSTICS swept = ROW_COUNT;
  RETURN swept > 0;
END $$;

-- ---- Connections: room for the administrator beyond what the users are given

-- All users' numbers of connections together leave ten connections of the server free: the administrator gets in
-- while every user holds all of theirs and connections that have not logged in yet wait for their password.
CREATE OR REPLACE FUNCTION public.qv_connection_room() RETURNS integer LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp AS $$
  SELECT current_setting('max_connections')::integer - current_setting('superuser_reserved_connections')::integer - 10
$$;

-- ---- A project's tables: made and changed by the server alone

-- Two steps make a table again, or anew, with rows moved from another: the definitions' table with a row for each
-- definition, the field values' table with the values it had. The server runs those moves with the tables, or an
-- upgrade of a project of an earlier step would lose them. A project half way through such a step (the new table
-- made, the old one still there) takes the move next; one past it keeps its place.
UPDATE public.qv_project_statements SET position = -(position + 1) WHERE position >= 27;
UPDATE public.qv_project_statements SET position = -position WHERE position < 0;
INSERT INTO public.qv_project_statements (step, position, statement) VALUES
(1, 27, 'INSERT INTO qv_definitions (id, version, published_version, pending_version, disabled, flagged, form_root_type) SELECT id, 1, 0, 0, 0, 0, 2 FROM qv_named WHERE list = 0');
UPDATE public.qv_project_tables SET position = position + 1 WHERE position >= 27;
UPDATE public.qv_project_statements SET position = -(position + 1) WHERE position >= 91;
UPDATE public.qv_project_statements SET position = -position WHERE position < 0;
INSERT INTO public.qv_project_statements (step, position, statement) VALUES
(14, 91, 'INSERT INTO qv_field_values_next (id, document_id, field_id, text, value_type, valid, confidence) SELECT id, document_id, field_id, text, value_type, valid, confidence FROM qv_field_values');
UPDATE public.qv_project_tables SET position = position + 1 WHERE position > 91;

-- The store version of the project store's schema that the server's statements take a project's tables to. A later
-- step that adds statements sets it anew.
CREATE FUNCTION public.qv_project_store_version() RETURNS integer LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog, pg_temp AS $$
  SELECT 27
$$;

-- The store version of a project's tables, from the server's own record of them (never a row a login writes): the step
-- of the next statement they would take, the latest version when they took every one, NULL without a project.
CREATE FUNCTION public.qv_project_version(p_project bigint) RETURNS integer LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT coalesce((SELECT s.step FROM qv_project_statements s WHERE (s.step, s.position) >= (t.step, t.position)
                   ORDER BY s.step, s.position LIMIT 1),
                  qv_project_store_version())
  FROM qv_project_tables t WHERE t.project_id = p_project
$$;

-- Every statement the project's tables have not taken, in order, as the project's owner; answers how many ran. Run
-- inside qv_create_project for a new project and by the server's owner (scripts/server upgrade); no login may call it.
CREATE FUNCTION public.qv_run_project_statements(p_project bigint) RETURNS integer LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp SET statement_timeout = 0 AS $$
DECLARE
  project_schema text := 'qv_project_' || p_project;
  at_step integer;
  at_position integer;
  next public.qv_project_statements;
  ran integer := 0;
BEGIN
  SELECT t.step, t.position INTO at_step, at_position FROM public.qv_project_tables t
    WHERE t.project_id = p_project FOR UPDATE;
  IF at_step IS NULL OR to_regnamespace(project_schema) IS NULL THEN
    RAISE EXCEPTION 'project % has no schema', p_project USING ERRCODE = '3F000';
  END IF;
  -- A table or sequence made in the schema comes with the set-up roles' rights.
  IF NOT EXISTS (SELECT 1 FROM pg_default_acl d
                 WHERE d.defaclrole = 'qv_project_owner'::regrole AND d.defaclnamespace = to_regnamespace(project_schema)
                   AND d.defaclobjtype = 'r') THEN
    EXECUTE format('ALTER DEFAULT PRIVILEGES FOR ROLE qv_project_owner IN SCHEMA %I GRANT SELECT, INSERT, UPDATE, '
                   'DELETE ON TABLES TO qv_administrator, qv_setup', project_schema);
    EXECUTE format('ALTER DEFAULT PRIVILEGES FOR ROLE qv_project_owner IN SCHEMA %I GRANT USAGE, UPDATE ON SEQUENCES '
                   'TO qv_administrator, qv_setup', project_schema);
  END IF;
  EXECUTE format('GRANT USAGE ON SCHEMA %I TO qv_administrator, qv_setup', project_schema);
  PERFORM set_config('search_path', quote_ident(project_schema) || ', pg_catalog, pg_temp', true);
  FOR next IN SELECT * FROM public.qv_project_statements s WHERE (s.step, s.position) >= (at_step, at_position)
              ORDER BY s.step, s.position LOOP
    EXECUTE next.statement;
    ran := ran + 1;
    at_step := next.step;
    at_position := next.position + 1;
  END LOOP;
  PERFORM set_config('search_path', 'pg_catalog, pg_temp', true);
  IF ran > 0 THEN
    UPDATE public.qv_project_tables SET step = at_step, position = at_position WHERE project_id = p_project;
  END IF;
  RETURN ran;
END $$;

-- A project's row, its schema and its tables, for the set-up station's upload (which then fills them); answers the
-- project's id. The schema's name comes from the key alone.
CREATE OR REPLACE FUNCTION public.qv_create_project(p_name text) RETURNS bigint LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  id bigint;
BEGIN
  PERFORM public.qv_require(ARRAY['qv_setup', 'qv_administrator']);
  IF p_name IS DISTINCT FROM btrim(public.qv_clean_text(p_name, false)) THEN
    RAISE EXCEPTION 'a project''s name is one line without control, zero-width or direction characters, nor spaces '
                    'around it' USING ERRCODE = '22023';
  END IF;
  INSERT INTO public.qv_projects (name) VALUES (p_name) RETURNING qv_projects.id INTO id;
  EXECUTE format('CREATE SCHEMA %I AUTHORIZATION qv_project_owner', 'qv_project_' || id);
  INSERT INTO public.qv_project_tables (project_id, step, position) VALUES (id, 0, 1);
  INSERT INTO public.qv_project_uploads (project_id, made_in) VALUES (id, pg_current_xact_id());
  PERFORM public.qv_run_project_statements(id);
  PERFORM public.qv_grant_project_rights(id);
  RETURN id;
END $$;

-- No login changes a project's tables: a station of an earlier program that asks is told who does.
CREATE OR REPLACE FUNCTION public.qv_change_project_tables(p_project bigint, p_key text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  RAISE EXCEPTION 'permission denied: the tables of project % change only through the server''s upgrade '
                  '(scripts/server upgrade)', p_project USING ERRCODE = '42501';
END $$;
DROP FUNCTION public.qv_statement_makes_relation(text);

-- The projects whose tables have not taken every statement take them now; one line for each, for the owner's output.
-- Run by the server's owner (scripts/server upgrade); no login may call it.
CREATE FUNCTION public.qv_upgrade_projects() RETURNS SETOF text LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp SET client_min_messages = warning AS $$
DECLARE
  p record;
  keyed record;
  ran integer;
BEGIN
  FOR p IN SELECT x.id, x.name FROM public.qv_projects x JOIN public.qv_project_tables t ON t.project_id = x.id
           WHERE to_regnamespace('qv_project_' || x.id) IS NOT NULL ORDER BY x.id LOOP
    -- Each project on its own: one whose tables cannot take a statement stays as it was, and says why.
    BEGIN
      ran := public.qv_run_project_statements(p.id);
      CONTINUE WHEN ran = 0;
      -- Rows moved with their keys: new rows go on after them.
      FOR keyed IN SELECT c.oid::regclass AS rel, pg_get_serial_sequence(c.oid::regclass::text, 'id') AS keys
               FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid AND a.attname = 'id' AND a.attidentity <> ''
               WHERE c.relnamespace = ('qv_project_' || p.id)::regnamespace AND c.relkind = 'r' LOOP
        EXECUTE format('SELECT setval(%L, greatest((SELECT coalesce(max(id), 0) FROM %s), '
                       '(SELECT last_value FROM %s)))', keyed.keys, keyed.rel, keyed.keys);
      END LOOP;
      PERFORM public.qv_grant_project_rights(p.id);
      RETURN NEXT format('the tables of project %s (%s) took %s statements and are at format %s', p.name, p.id, ran,
                         public.qv_project_version(p.id));
    EXCEPTION WHEN OTHERS THEN
      RETURN NEXT format('the tables of project %s (%s) could not be brought up to date and were left as they were: %s',
                         p.name, p.id, SQLERRM);
    END;
  END LOOP;
END $$;
REVOKE ALL ON FUNCTION public.qv_upgrade_projects() FROM PUBLIC;

-- ---- What the program did not make goes at each upgrade

-- The guards of a project's schema (triggers, row rules, rights, default rights), each as a key that tells them
-- apart with what it is and how it is named in the owner's output.
CREATE FUNCTION public.qv_project_guards(p_schema text) RETURNS jsonb LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp AS $$
  SELECT coalesce(jsonb_object_agg(g.key, g.label), '{}') FROM (
    SELECT 'trigger ' || pg_get_triggerdef(t.oid) AS key,
           format('trigger %s on %s', t.tgname, t.tgrelid::regclass) AS label
      FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid
      WHERE c.relnamespace = p_schema::regnamespace AND NOT t.tgisinternal
    UNION ALL
    SELECT concat_ws(' ', 'policy', p.polname, p.polrelid::regclass::text, p.polcmd, p.polpermissive,
                     p.polroles::regrole[]::text, pg_get_expr(p.polqual, p.polrelid),
                     pg_get_expr(p.polwithcheck, p.polrelid)),
           format('row rule %s on %s', p.polname, p.polrelid::regclass)
      FROM pg_policy p JOIN pg_class c ON c.oid = p.polrelid WHERE c.relnamespace = p_schema::regnamespace
    UNION ALL
    SELECT concat_ws(' ', 'grant', a.privilege_type, c.oid::regclass::text,
                     CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE a.grantee::regrole::text END, a.is_grantable),
           format('right %s on %s of %s', a.privilege_type, c.oid::regclass,
                  CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE a.grantee::regrole::text END)
      FROM pg_class c CROSS JOIN LATERAL aclexplode(coalesce(c.relacl, acldefault(
             (CASE WHEN c.relkind = 'S' THEN 's' ELSE 'r' END)::"char", c.relowner))) a
      WHERE c.relnamespace = p_schema::regnamespace AND a.grantee <> c.relowner
    UNION ALL
    SELECT concat_ws(' ', 'grant', a.privilege_type, 'schema', n.nspname,
                     CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE a.grantee::regrole::text END, a.is_grantable),
           format('right %s on schema %s of %s', a.privilege_type, n.nspname,
                  CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE a.grantee::regrole::text END)
      FROM pg_namespace n CROSS JOIN LATERAL aclexplode(coalesce(n.nspacl, acldefault('n', n.nspowner))) a
      WHERE n.oid = p_schema::regnamespace AND a.grantee <> n.nspowner
    UNION ALL
    SELECT concat_ws(' ', 'default', d.defaclrole::regrole::text, d.defaclobjtype, a.privilege_type,
                     CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE a.grantee::regrole::text END, a.is_grantable),
           format('default right %s of %s in %s', a.privilege_type,
                  CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE a.grantee::regrole::text END, p_schema)
      FROM pg_default_acl d CROSS JOIN LATERAL aclexplode(d.defaclacl) a
      WHERE d.defaclnamespace = p_schema::regnamespace) g
$$;
REVOKE ALL ON FUNCTION public.qv_project_guards(text) FROM PUBLIC;

-- Everything in the program's schemas that its steps did not make goes, each named in the answer (run after the
-- projects' upgrade, whose tables it gives the program's rights again): event triggers;
-- members of the roles that own and run the server; functions, triggers and views of the program's schema that no step
-- of it makes (`p_names`: the names the steps make), its row rules and rules, rights given to roles that are not the
-- program's; in each project's schema every function, view and rule, and every trigger, row rule and right that the
-- program's own do not give again. Tables and types hold data and run nothing: they stay. Run by the server's owner
-- (scripts/server upgrade); no login may call it.
CREATE FUNCTION public.qv_remove_foreign_objects(p_names text[]) RETURNS SETOF text LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp SET client_min_messages = warning AS $$
DECLARE
  program_roles constant text[] := ARRAY['qv_administrator', 'qv_operator', 'qv_validator', 'qv_verifier',
                                         'qv_senior_corrector', 'qv_setup', 'qv_worker', 'qv_owner', 'qv_user_admin',
                                         'qv_project_owner', 'qv_signaller'];
  r record;
  s text;
  project bigint;
  before jsonb;
  after jsonb;
  key text;
BEGIN
  FOR r IN SELECT e.evtname FROM pg_event_trigger e LOOP
    EXECUTE format('DROP EVENT TRIGGER %I', r.evtname);
    RETURN NEXT format('event trigger %s', r.evtname);
  END LOOP;
  -- Only the program's owner role is a member of the projects' owner; nobody of the others, and no role of the program
  -- is a member of another of them.
  FOR r IN SELECT g.rolname AS grp, m.rolname AS member FROM pg_auth_members a
             JOIN pg_roles g ON g.oid = a.roleid JOIN pg_roles m ON m.oid = a.member
           WHERE (g.rolname IN ('qv_owner', 'qv_user_admin', 'qv_project_owner', 'qv_signaller')
                  AND NOT (g.rolname = 'qv_project_owner' AND m.rolname = 'qv_owner'))
              OR (g.rolname = ANY (program_roles) AND m.rolname = ANY (program_roles)
                  AND NOT (g.rolname = 'qv_project_owner' AND m.rolname = 'qv_owner')) LOOP
    EXECUTE format('REVOKE %I FROM %I', r.grp, r.member);
    RETURN NEXT format('membership of %s in %s', r.member, r.grp);
  END LOOP;

  -- The program's schema.
  FOR r IN SELECT p.oid::regprocedure::text AS f, p.prokind FROM pg_proc p
           WHERE p.pronamespace = 'public'::regnamespace AND NOT (p.proname = ANY (p_names))
             AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid
                             AND d.deptype = 'e') LOOP
    EXECUTE format('DROP %s %s CASCADE', CASE r.prokind WHEN 'p' THEN 'PROCEDURE' WHEN 'a' THEN 'AGGREGATE'
                                                        ELSE 'FUNCTION' END, r.f);
    RETURN NEXT format('function %s', r.f);
  END LOOP;
  FOR r IN SELECT t.tgname, t.tgrelid::regclass::text AS rel FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid
           WHERE c.relnamespace = 'public'::regnamespace AND NOT t.tgisinternal AND NOT (t.tgname = ANY (p_names)) LOOP
    EXECUTE format('DROP TRIGGER %I ON %s', r.tgname, r.rel);
    RETURN NEXT format('trigger %s on %s', r.tgname, r.rel);
  END LOOP;
  FOR r IN SELECT c.oid::regclass::text AS rel, c.relkind FROM pg_class c
           WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('v', 'm', 'f')
             AND NOT (c.relname = ANY (p_names)) LOOP
    EXECUTE format('DROP %s %s CASCADE', CASE r.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW'
                                                        ELSE 'FOREIGN TABLE' END, r.rel);
    RETURN NEXT format('view %s', r.rel);
  END LOOP;
  FOR r IN SELECT p.polname, p.polrelid::regclass::text AS rel FROM pg_policy p JOIN pg_class c ON c.oid = p.polrelid
           WHERE c.relnamespace = 'public'::regnamespace LOOP
    EXECUTE format('DROP POLICY %I ON %s', r.polname, r.rel);
    RETURN NEXT format('row rule %s on %s', r.polname, r.rel);
  END LOOP;
  FOR r IN SELECT w.rulename, w.ev_class::regclass::text AS rel FROM pg_rewrite w JOIN pg_class c ON c.oid = w.ev_class
           WHERE (c.relnamespace = 'public'::regnamespace OR c.relnamespace::regnamespace::text ~ '^qv_project_[0-9]+$')
             AND w.rulename <> '_RETURN' LOOP
    EXECUTE format('DROP RULE %I ON %s', r.rulename, r.rel);
    RETURN NEXT format('rule %s on %s', r.rulename, r.rel);
  END LOOP;
  -- Rights on the program's relations and functions go only to its roles (and the server's owner).
  FOR r IN SELECT DISTINCT x.kind, x.object, x.privilege_type, x.grantee FROM (
             SELECT CASE WHEN c.relkind = 'S' THEN 'SEQUENCE' ELSE 'TABLE' END AS kind, c.oid::regclass::text AS object,
                    a.privilege_type, a.grantee
               FROM pg_class c CROSS JOIN LATERAL aclexplode(coalesce(c.relacl, acldefault(
                      (CASE WHEN c.relkind = 'S' THEN 's' ELSE 'r' END)::"char", c.relowner))) a
               WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'p', 'S', 'v', 'm', 'f')
             UNION ALL
             SELECT 'FUNCTION', p.oid::regprocedure::text, a.privilege_type, a.grantee
               FROM pg_proc p CROSS JOIN LATERAL aclexplode(coalesce(p.proacl, acldefault('f', p.proowner))) a
               WHERE p.pronamespace = 'public'::regnamespace) x
           WHERE x.grantee = 0 OR NOT EXISTS (SELECT 1 FROM pg_roles g WHERE g.oid = x.grantee
                                               AND (g.rolsuper OR g.rolname = ANY (program_roles))) LOOP
    EXECUTE format('REVOKE %s ON %s %s FROM %s', r.privilege_type, r.kind, r.object,
                   CASE WHEN r.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(r.grantee::regrole::text) END);
    RETURN NEXT format('right %s on %s of %s', r.privilege_type, r.object,
                       CASE WHEN r.grantee = 0 THEN 'PUBLIC' ELSE r.grantee::regrole::text END);
  END LOOP;

  -- Each project's schema.
  FOR project, s IN SELECT p.id, 'qv_project_' || p.id FROM public.qv_projects p
                    WHERE to_regnamespace('qv_project_' || p.id) IS NOT NULL ORDER BY p.id LOOP
    FOR r IN SELECT c.oid::regclass::text AS rel, c.relkind FROM pg_class c
             WHERE c.relnamespace = s::regnamespace AND c.relkind IN ('v', 'm', 'f') LOOP
      EXECUTE format('DROP %s %s CASCADE', CASE r.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW'
                                                          ELSE 'FOREIGN TABLE' END, r.rel);
      RETURN NEXT format('view %s', r.rel);
    END LOOP;
    -- Its triggers, row rules and rights as they stand, before anything goes with what it depends on.
    before := public.qv_project_guards(s);
    FOR r IN SELECT p.oid::regprocedure::text AS f, p.prokind FROM pg_proc p WHERE p.pronamespace = s::regnamespace LOOP
      EXECUTE format('DROP %s %s CASCADE', CASE r.prokind WHEN 'p' THEN 'PROCEDURE' WHEN 'a' THEN 'AGGREGATE'
                                                          ELSE 'FUNCTION' END, r.f);
      RETURN NEXT format('function %s', r.f);
    END LOOP;
    -- Triggers, row rules and rights go and the program gives its own again; what it did not give again is named. A
    -- project whose tables could not be brought up to date has no rights of the program's to give yet: its turn
    -- comes at the upgrade that brings them.
    CONTINUE WHEN public.qv_project_version(project) IS DISTINCT FROM public.qv_project_store_version();
    FOR r IN SELECT t.tgname, t.tgrelid::regclass AS rel FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid
             WHERE c.relnamespace = s::regnamespace AND NOT t.tgisinternal LOOP
      EXECUTE format('DROP TRIGGER %I ON %s', r.tgname, r.rel);
    END LOOP;
    FOR r IN SELECT p.polname, p.polrelid::regclass AS rel FROM pg_policy p JOIN pg_class c ON c.oid = p.polrelid
             WHERE c.relnamespace = s::regnamespace LOOP
      EXECUTE format('DROP POLICY %I ON %s', r.polname, r.rel);
    END LOOP;
    FOR r IN SELECT DISTINCT a.grantee FROM pg_class c CROSS JOIN LATERAL aclexplode(c.relacl) a
             WHERE c.relnamespace = s::regnamespace AND a.grantee <> c.relowner
             UNION SELECT a.grantee FROM pg_namespace n CROSS JOIN LATERAL aclexplode(n.nspacl) a
             WHERE n.oid = s::regnamespace AND a.grantee <> n.nspowner LOOP
      key := CASE WHEN r.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(r.grantee::regrole::text) END;
      EXECUTE format('REVOKE ALL ON ALL TABLES IN SCHEMA %I FROM %s', s, key);
      EXECUTE format('REVOKE ALL ON ALL SEQUENCES IN SCHEMA %I FROM %s', s, key);
      EXECUTE format('REVOKE ALL ON SCHEMA %I FROM %s', s, key);
    END LOOP;
    FOR r IN SELECT d.defaclrole::regrole AS owner, d.defaclobjtype AS kind, a.grantee FROM pg_default_acl d
             CROSS JOIN LATERAL aclexplode(d.defaclacl) a WHERE d.defaclnamespace = s::regnamespace LOOP
      EXECUTE format('ALTER DEFAULT PRIVILEGES FOR ROLE %s IN SCHEMA %I REVOKE ALL ON %s FROM %s', r.owner, s,
                     CASE r.kind WHEN 'r' THEN 'TABLES' WHEN 'S' THEN 'SEQUENCES' WHEN 'f' THEN 'FUNCTIONS'
                                 WHEN 'T' THEN 'TYPES' ELSE 'SCHEMAS' END,
                     CASE WHEN r.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(r.grantee::regrole::text) END);
    END LOOP;
    EXECUTE format('ALTER DEFAULT PRIVILEGES FOR ROLE qv_project_owner IN SCHEMA %I GRANT SELECT, INSERT, UPDATE, '
                   'DELETE ON TABLES TO qv_administrator, qv_setup', s);
    EXECUTE format('ALTER DEFAULT PRIVILEGES FOR ROLE qv_project_owner IN SCHEMA %I GRANT USAGE, UPDATE ON SEQUENCES '
                   'TO qv_administrator, qv_setup', s);
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO qv_administrator, qv_setup', s);
    PERFORM public.qv_grant_project_rights(project);
    after := public.qv_project_guards(s);
    FOR key IN SELECT k FROM jsonb_object_keys(before) k WHERE NOT after ? k ORDER BY k LOOP
      RETURN NEXT before ->> key;
    END LOOP;
  END LOOP;
END $$;
REVOKE ALL ON FUNCTION public.qv_remove_foreign_objects(text[]) FROM PUBLIC;

-- ---- Owners, rights and settings of what this step made

ALTER FUNCTION public.qv_clean_text(text, boolean) OWNER TO qv_owner;
ALTER FUNCTION public.qv_comment_text(text) OWNER TO qv_owner;
ALTER FUNCTION public.qv_bound_task() OWNER TO qv_owner;
ALTER FUNCTION public.qv_bound_label() OWNER TO qv_owner;
ALTER FUNCTION public.qv_other_holder(bigint, bigint, bigint, bigint) OWNER TO qv_owner;
ALTER FUNCTION public.qv_batch_of(bigint, bigint) OWNER TO qv_owner;
ALTER FUNCTION public.qv_batches_locked_elsewhere(bigint, bigint[], bigint) OWNER TO qv_owner;
ALTER FUNCTION public.qv_caller_locks() OWNER TO qv_owner;
ALTER FUNCTION public.qv_check_user_tasks() OWNER TO qv_owner;
ALTER FUNCTION public.qv_keep_out(name) OWNER TO qv_user_admin;
ALTER FUNCTION public.qv_let_in(text) OWNER TO qv_user_admin;
ALTER FUNCTION public.qv_end_long_statements() OWNER TO qv_signaller;
ALTER FUNCTION public.qv_project_store_version() OWNER TO qv_owner;
ALTER FUNCTION public.qv_project_version(bigint) OWNER TO qv_owner;
ALTER FUNCTION public.qv_run_project_statements(bigint) OWNER TO qv_project_owner;
REVOKE ALL ON FUNCTION public.qv_clean_text(text, boolean), public.qv_comment_text(text), public.qv_bound_task(),
  public.qv_bound_label(), public.qv_other_holder(bigint, bigint, bigint, bigint), public.qv_batch_of(bigint, bigint),
  public.qv_batches_locked_elsewhere(bigint, bigint[], bigint),
  public.qv_caller_locks(), public.qv_check_user_tasks(), public.qv_keep_out(name), public.qv_let_in(text),
  public.qv_end_long_statements(), public.qv_project_store_version(), public.qv_project_version(bigint),
  public.qv_run_project_statements(bigint) FROM PUBLIC;
-- A project's name is checked with it whoever writes the row.
GRANT EXECUTE ON FUNCTION public.qv_clean_text(text, boolean) TO qv_owner, qv_project_owner, qv_user_admin,
  qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup, qv_worker;
GRANT EXECUTE ON FUNCTION public.qv_exception_roles() TO qv_project_owner;
GRANT SELECT ON public.qv_settings TO qv_user_admin;
GRANT EXECUTE ON FUNCTION public.qv_other_holder(bigint, bigint, bigint, bigint), public.qv_batch_of(bigint, bigint)
  TO qv_project_owner;
GRANT EXECUTE ON FUNCTION public.qv_keep_out(name) TO qv_signaller;
GRANT EXECUTE ON FUNCTION public.qv_let_in(text) TO qv_owner, qv_administrator;
GRANT EXECUTE ON FUNCTION public.qv_end_long_statements() TO qv_owner;
GRANT EXECUTE ON FUNCTION public.qv_run_project_statements(bigint) TO qv_owner;
GRANT EXECUTE ON FUNCTION public.qv_project_store_version(), public.qv_project_version(bigint)
  TO qv_owner, qv_project_owner, qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector,
  qv_setup, qv_worker;
GRANT EXECUTE ON FUNCTION public.qv_working_roles(), public.qv_require(text[]), public.qv_caller_in(text[])
  TO qv_user_admin;
REVOKE ALL ON FUNCTION public.qv_connection_room() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_connection_room() TO qv_user_admin;

-- Program functions run under their own settings (those replaced above took none; the server's own are unbounded).
DO $$
DECLARE
  f regprocedure;
BEGIN
  FOR f IN SELECT p.oid::regprocedure FROM pg_proc p
           WHERE p.pronamespace = 'public'::regnamespace AND p.prokind = 'f'
             AND p.proowner IN ('qv_owner'::regrole, 'qv_project_owner'::regrole, 'qv_user_admin'::regrole,
                                'qv_signaller'::regrole)
             AND NOT EXISTS (SELECT 1 FROM unnest(p.proconfig) c WHERE c LIKE 'statement\_timeout=%') LOOP
    EXECUTE format('ALTER FUNCTION %s SET lock_timeout = %L', f, '30s');
    EXECUTE format('ALTER FUNCTION %s SET statement_timeout = %L', f, '60s');
  END LOOP;
END $$;
