-- The processing server's schema. Run once by a superuser on an empty database (scripts/server init does).
-- Users are login roles; what they may do comes from the program's group roles below. The server is the guard:
-- working logins change tickets and tasks only through the functions below, which check the caller's ticket and
-- role; the tables belong to qv_owner, a role nobody logs in as.

CREATE ROLE qv_administrator NOLOGIN;
CREATE ROLE qv_operator NOLOGIN;
CREATE ROLE qv_validator NOLOGIN;
CREATE ROLE qv_verifier NOLOGIN;
CREATE ROLE qv_senior_corrector NOLOGIN;
CREATE ROLE qv_setup NOLOGIN;
-- Owns the tables and runs the ticket and task functions; no login, no member.
CREATE ROLE qv_owner NOLOGIN;
-- Runs only qv_create_user and qv_set_user_password: the one place that may make roles.
CREATE ROLE qv_user_admin NOLOGIN CREATEROLE;
-- Owns every project's schema and tables, whoever uploaded it, so that any set-up user or administrator may
-- upgrade a project; the stations at work are not members.
CREATE ROLE qv_project_owner NOLOGIN;
GRANT qv_project_owner TO qv_setup, qv_administrator;

-- Nobody but the owner creates objects beside the program's tables, so no function can be shadowed.
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
GRANT CREATE ON SCHEMA public TO qv_owner;
SET ROLE qv_owner;

-- Server settings: "ticket_seconds" (lifetime of a ticket), "max_tickets_<client type>" (tickets one client type
-- may hold at once; absent = no limit).
CREATE TABLE qv_settings (
  name text PRIMARY KEY,
  value integer NOT NULL
);
INSERT INTO qv_settings (name, value) VALUES ('ticket_seconds', 600);

CREATE TABLE qv_projects (
  id bigserial PRIMARY KEY,
  name text NOT NULL UNIQUE CHECK (length(name) BETWEEN 1 AND 200)
);

-- One queue per processing stage of a project; position is the server's order of the queues and the order in
-- which a completed task goes on.
CREATE TABLE qv_queues (
  project_id bigint NOT NULL REFERENCES qv_projects ON DELETE CASCADE,
  stage integer NOT NULL,
  position integer NOT NULL,
  PRIMARY KEY (project_id, stage)
);

-- A ticket per client session; a ticket past its expiry is deleted by the next station that receives or asks for
-- a ticket, and the tasks it held go back to their queues (ON DELETE SET NULL), its locks go with it.
CREATE TABLE qv_tickets (
  id bigserial PRIMARY KEY,
  client_type integer NOT NULL,
  user_name name NOT NULL,
  user_role integer NOT NULL,
  expires timestamptz NOT NULL
);
CREATE INDEX qv_tickets_expires ON qv_tickets (expires);

-- A task is taken while ticket_id is set. Its items are the project's batches by id. A task whose queue is
-- taken away keeps its queue: a queue with tasks cannot be deleted. completed_by is the ticket that last
-- completed it, so that a completion whose answer was lost can be asked for again without moving the task twice.
-- assigned_user is the login role (by oid) the task waits for; without one any user of its queue takes it.
CREATE TABLE qv_tasks (
  id bigserial PRIMARY KEY,
  project_id bigint NOT NULL,
  stage integer NOT NULL,
  priority integer NOT NULL DEFAULT 0,
  batch_ids bigint[] NOT NULL DEFAULT '{}',
  ticket_id bigint REFERENCES qv_tickets ON DELETE SET NULL,
  taken_at timestamptz,
  postponed_until timestamptz,
  finished_at timestamptz,
  comment text NOT NULL DEFAULT '',
  completed_by bigint,
  assigned_user oid,
  -- When the task was put on the server, the number of documents it was made over, and the user who postponed it
  -- last (the user's postponed tasks are listed to that user).
  created_at timestamptz NOT NULL DEFAULT now(),
  document_count integer NOT NULL DEFAULT 0 CHECK (document_count >= 0),
  postponed_by name,
  FOREIGN KEY (project_id, stage) REFERENCES qv_queues (project_id, stage) ON UPDATE CASCADE
);
CREATE INDEX qv_tasks_waiting ON qv_tasks (project_id, stage, priority DESC, id)
  WHERE ticket_id IS NULL AND finished_at IS NULL;
CREATE INDEX qv_tasks_ticket ON qv_tasks (ticket_id) WHERE ticket_id IS NOT NULL;
-- The few tasks waiting for a time or for one user: the queue lists count them without reading the others.
CREATE INDEX qv_tasks_postponed ON qv_tasks (project_id, stage, postponed_until)
  WHERE ticket_id IS NULL AND finished_at IS NULL AND postponed_until IS NOT NULL;
CREATE INDEX qv_tasks_postponed_by ON qv_tasks (project_id, postponed_by)
  WHERE ticket_id IS NULL AND finished_at IS NULL AND postponed_by IS NOT NULL;
CREATE INDEX qv_tasks_assigned ON qv_tasks (project_id, stage, assigned_user)
  WHERE ticket_id IS NULL AND finished_at IS NULL AND assigned_user IS NOT NULL;

-- What each queue holds, kept by the trigger below with every change of a task, so that the stations' queue lists
-- read one row per queue however many tasks there are: the tasks not taken and not finished (postponed ones too),
-- their batches and documents, the tasks stations hold, and a counter of changes that a station polls to learn that
-- its lists are out of date.
CREATE TABLE qv_queue_counts (
  project_id bigint NOT NULL,
  stage integer NOT NULL,
  open_tasks bigint NOT NULL DEFAULT 0,
  batches bigint NOT NULL DEFAULT 0,
  documents bigint NOT NULL DEFAULT 0,
  held_tasks bigint NOT NULL DEFAULT 0,
  changes bigint NOT NULL DEFAULT 0,
  PRIMARY KEY (project_id, stage)
);

CREATE FUNCTION qv_count_task_change() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    INSERT INTO qv_queue_counts AS c (project_id, stage, open_tasks, batches, documents, held_tasks, changes)
      VALUES (OLD.project_id, OLD.stage, 0, 0, 0, 0, 1)
      ON CONFLICT (project_id, stage) DO UPDATE SET changes = c.changes + 1,
        open_tasks = c.open_tasks - CASE WHEN OLD.finished_at IS NULL AND OLD.ticket_id IS NULL THEN 1 ELSE 0 END,
        batches = c.batches - CASE WHEN OLD.finished_at IS NULL AND OLD.ticket_id IS NULL
                                   THEN cardinality(OLD.batch_ids) ELSE 0 END,
        documents = c.documents - CASE WHEN OLD.finished_at IS NULL AND OLD.ticket_id IS NULL
                                       THEN OLD.document_count ELSE 0 END,
        held_tasks = c.held_tasks - CASE WHEN OLD.finished_at IS NULL AND OLD.ticket_id IS NOT NULL THEN 1 ELSE 0 END;
  END IF;
  IF TG_OP IN ('UPDATE', 'INSERT') THEN
    INSERT INTO qv_queue_counts AS c (project_id, stage, open_tasks, batches, documents, held_tasks, changes)
      VALUES (NEW.project_id, NEW.stage, 0, 0, 0, 0, 1)
      ON CONFLICT (project_id, stage) DO UPDATE SET changes = c.changes + 1;
    UPDATE qv_queue_counts SET
        open_tasks = open_tasks + CASE WHEN NEW.finished_at IS NULL AND NEW.ticket_id IS NULL THEN 1 ELSE 0 END,
        batches = batches + CASE WHEN NEW.finished_at IS NULL AND NEW.ticket_id IS NULL
                                 THEN cardinality(NEW.batch_ids) ELSE 0 END,
        documents = documents + CASE WHEN NEW.finished_at IS NULL AND NEW.ticket_id IS NULL
                                     THEN NEW.document_count ELSE 0 END,
        held_tasks = held_tasks + CASE WHEN NEW.finished_at IS NULL AND NEW.ticket_id IS NOT NULL THEN 1 ELSE 0 END
      WHERE project_id = NEW.project_id AND stage = NEW.stage;
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER qv_tasks_counted AFTER INSERT OR UPDATE OR DELETE ON qv_tasks
  FOR EACH ROW EXECUTE FUNCTION qv_count_task_change();

-- Batches and documents a station holds for writing ('B' or 'D' with the row's id in the project's schema); a
-- lock lives as long as the ticket that holds it.
CREATE TABLE qv_locks (
  project_id bigint NOT NULL REFERENCES qv_projects ON DELETE CASCADE,
  kind "char" NOT NULL CHECK (kind IN ('B', 'D')),
  object_id bigint NOT NULL,
  ticket_id bigint NOT NULL REFERENCES qv_tickets ON DELETE CASCADE,
  station text NOT NULL DEFAULT '',
  since timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (project_id, kind, object_id)
);
CREATE INDEX qv_locks_ticket ON qv_locks (ticket_id);

-- ---- Rights

-- Whether the login that called holds one of the roles (directly or through another role).
CREATE FUNCTION qv_caller_in(roles text[]) RETURNS boolean LANGUAGE sql STABLE
SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM unnest(roles) r WHERE pg_has_role(session_user, r, 'MEMBER'))
$$;

CREATE FUNCTION qv_require(roles text[]) RETURNS void LANGUAGE plpgsql STABLE
SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF NOT qv_caller_in(roles) THEN
    RAISE EXCEPTION 'permission denied: % holds none of the roles %', session_user, array_to_string(roles, ', ')
      USING ERRCODE = '42501';
  END IF;
END $$;

CREATE FUNCTION qv_working_roles() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY['qv_administrator', 'qv_operator', 'qv_validator', 'qv_verifier', 'qv_senior_corrector', 'qv_setup']
$$;

-- ---- Tickets

CREATE FUNCTION qv_ticket_lifetime() RETURNS interval LANGUAGE sql STABLE
SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT make_interval(secs => coalesce((SELECT value FROM qv_settings WHERE name = 'ticket_seconds'), 600))
$$;

-- Tickets past their expiry go, and the tasks they held go back to their queues; true when there were any.
CREATE FUNCTION qv_sweep_tickets() RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  swept bigint;
BEGIN
  DELETE FROM qv_tickets WHERE expires < now();
  GET DIAGNOSTICS swept = ROW_COUNT;
  RETURN swept > 0;
END $$;

-- A new ticket of the caller, with the server's lifetime. The limit per client type is counted under a lock of that
-- type, so that stations asking at once cannot both take the last one.
CREATE FUNCTION qv_acquire_ticket(p_client_type integer, p_user_role integer,
                                  OUT ticket_id bigint, OUT lifetime_ms bigint)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  max_tickets integer;
  held bigint;
BEGIN
  PERFORM qv_require(qv_working_roles());
  PERFORM qv_sweep_tickets();
  PERFORM pg_advisory_xact_lock(7201, p_client_type);
  SELECT value INTO max_tickets FROM qv_settings WHERE name = 'max_tickets_' || p_client_type;
  IF max_tickets IS NOT NULL THEN
    SELECT count(*) INTO held FROM qv_tickets WHERE client_type = p_client_type AND expires >= now();
    IF held >= max_tickets THEN
      RAISE EXCEPTION 'at most % tickets of client type %', max_tickets, p_client_type
        USING ERRCODE = 'QV001', DETAIL = max_tickets::text;
    END IF;
  END IF;
  INSERT INTO qv_tickets (client_type, user_name, user_role, expires)
    VALUES (p_client_type, session_user, p_user_role, now() + qv_ticket_lifetime())
    RETURNING id, (extract(epoch FROM expires - now()) * 1000)::bigint INTO ticket_id, lifetime_ms;
END $$;

-- The caller's live ticket, extended by the server's lifetime; raises QV002 when it is gone or not the caller's.
CREATE FUNCTION qv_renew_ticket(p_ticket bigint) RETURNS bigint LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  lifetime_ms bigint;
BEGIN
  UPDATE qv_tickets SET expires = now() + qv_ticket_lifetime()
    WHERE id = p_ticket AND user_name = session_user AND expires >= now()
    RETURNING (extract(epoch FROM expires - now()) * 1000)::bigint INTO lifetime_ms;
  IF lifetime_ms IS NULL THEN
    RAISE EXCEPTION 'ticket % is gone: expired, or not the caller''s', p_ticket USING ERRCODE = 'QV002';
  END IF;
  RETURN lifetime_ms;
END $$;

-- The tasks the ticket held go back to their queues with it.
CREATE FUNCTION qv_release_ticket(p_ticket bigint) RETURNS void LANGUAGE sql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
  DELETE FROM qv_tickets WHERE id = p_ticket AND (user_name = session_user OR qv_caller_in(ARRAY['qv_administrator']))
$$;

-- ---- Tasks

-- The next task of the project (at the stage, or any with -1) for the caller's ticket, renewing the ticket in the
-- same transaction. Only a task of a stage the caller's roles work is handed out (`qv_stage_roles`): a station
-- asking for another stage's task gets none, whatever client it is. Expired tickets are swept first, so that
-- their tasks go back before newer ones are handed out.
-- A task the ticket already holds that the station does not know of (`known`: the ones it does) is answered
-- first: its take committed, but the answer was lost on the way. A task locked by another station's statement is
-- passed over rather than waited for.
CREATE FUNCTION qv_receive_task(p_ticket bigint, p_project bigint, p_stage integer, p_known bigint[],
                                OUT task_id bigint, OUT task_stage integer, OUT batch_ids bigint[],
                                OUT lifetime_ms bigint, OUT task_comment text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  -- Every task waits in a queue of its project, so the queues the caller works name the stages to take from.
  worked integer[] := ARRAY(SELECT q.stage FROM qv_queues q
                            WHERE q.project_id = p_project AND qv_caller_in(qv_stage_roles(q.stage)));
BEGIN
  PERFORM qv_sweep_tickets();
  lifetime_ms := qv_renew_ticket(p_ticket);
  SELECT t.id, t.stage, t.batch_ids, t.comment INTO task_id, task_stage, batch_ids, task_comment FROM qv_tasks t
    WHERE t.ticket_id = p_ticket AND t.project_id = p_project AND (p_stage = -1 OR t.stage = p_stage)
      AND t.finished_at IS NULL AND NOT (t.id = ANY (coalesce(p_known, '{}')))
    ORDER BY t.taken_at, t.id LIMIT 1;
  IF task_id IS NOT NULL THEN
    RETURN;
  END IF;
  -- The choice is made once: a subquery joined in the update may be scanned again for each row, and skipping the
  -- rows it has just locked it then picks a second task.
  WITH next AS MATERIALIZED (
      SELECT id FROM qv_tasks WHERE project_id = p_project AND (p_stage = -1 OR stage = p_stage)
        AND ticket_id IS NULL AND finished_at IS NULL AND (postponed_until IS NULL OR postponed_until <= now())
        AND (assigned_user IS NULL OR assigned_user = (SELECT oid FROM pg_roles WHERE rolname = session_user))
        AND stage = ANY (worked)
      ORDER BY priority DESC, id LIMIT 1 FOR UPDATE SKIP LOCKED)
  UPDATE qv_tasks t SET ticket_id = p_ticket, taken_at = now(), postponed_until = NULL, postponed_by = NULL FROM next
    WHERE t.id = next.id RETURNING t.id, t.stage, t.batch_ids, t.comment INTO task_id, task_stage, batch_ids, task_comment;
END $$;

-- One task of the project picked from a list, taken for the caller's ticket in the same way: postponed tasks may be
-- taken up before their time, but only a task that waits (not taken by another station meanwhile, not finished),
-- that waits for the caller or for anyone, and whose stage the caller works. No row when it is not to be had.
CREATE FUNCTION qv_take_task(p_ticket bigint, p_project bigint, p_task bigint,
                             OUT task_id bigint, OUT task_stage integer, OUT batch_ids bigint[],
                             OUT lifetime_ms bigint, OUT task_comment text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  PERFORM qv_sweep_tickets();
  lifetime_ms := qv_renew_ticket(p_ticket);
  WITH chosen AS MATERIALIZED (
      SELECT id FROM qv_tasks WHERE id = p_task AND project_id = p_project AND ticket_id IS NULL
        AND finished_at IS NULL AND qv_caller_in(qv_stage_roles(stage))
        AND (assigned_user IS NULL OR assigned_user = (SELECT oid FROM pg_roles WHERE rolname = session_user))
      FOR UPDATE SKIP LOCKED)
  UPDATE qv_tasks t SET ticket_id = p_ticket, taken_at = now(), postponed_until = NULL, postponed_by = NULL
    FROM chosen WHERE t.id = chosen.id
    RETURNING t.id, t.stage, t.batch_ids, t.comment INTO task_id, task_stage, batch_ids, task_comment;
END $$;

-- The tasks the caller's ticket holds, for a station that lost its connection and asks what it still has.
CREATE FUNCTION qv_held_tasks(p_ticket bigint) RETURNS TABLE (task_id bigint, task_stage integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT t.id, t.stage FROM qv_tasks t JOIN qv_tickets k ON k.id = t.ticket_id
  WHERE k.id = p_ticket AND k.user_name = session_user AND t.finished_at IS NULL ORDER BY t.taken_at, t.id
$$;

-- The task held by the caller's ticket, locked for the change that follows; raises QV003 when the ticket does not
-- hold it (any more).
CREATE FUNCTION qv_held_task(p_task bigint, p_ticket bigint) RETURNS qv_tasks LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  task qv_tasks;
BEGIN
  PERFORM qv_renew_ticket(p_ticket);
  SELECT * INTO task FROM qv_tasks WHERE id = p_task AND ticket_id = p_ticket FOR UPDATE;
  IF task.id IS NULL THEN
    RAISE EXCEPTION 'task % is not held by ticket %', p_task, p_ticket USING ERRCODE = 'QV003';
  END IF;
  RETURN task;
END $$;

-- The task goes on to the queue after its own; after the last queue it is finished. Completing again with the
-- ticket that completed it answers as the first time did.
CREATE FUNCTION qv_complete_task(p_task bigint, p_ticket bigint) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  task qv_tasks;
  next_stage integer;
BEGIN
  IF EXISTS (SELECT 1 FROM qv_tasks t JOIN qv_tickets k ON k.id = t.completed_by
             WHERE t.id = p_task AND t.completed_by = p_ticket AND k.user_name = session_user
               AND t.ticket_id IS DISTINCT FROM p_ticket) THEN
    RETURN;
  END IF;
  task := qv_held_task(p_task, p_ticket);
  SELECT q2.stage INTO next_stage FROM qv_queues q1
    JOIN qv_queues q2 ON q2.project_id = q1.project_id AND q2.position > q1.position
    WHERE q1.project_id = task.project_id AND q1.stage = task.stage ORDER BY q2.position, q2.stage LIMIT 1;
  UPDATE qv_tasks SET ticket_id = NULL, taken_at = NULL, completed_by = p_ticket,
      stage = coalesce(next_stage, stage), finished_at = CASE WHEN next_stage IS NULL THEN now() END
    WHERE id = p_task;
END $$;

CREATE FUNCTION qv_return_task(p_task bigint, p_ticket bigint) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  PERFORM qv_held_task(p_task, p_ticket);
  UPDATE qv_tasks SET ticket_id = NULL, taken_at = NULL WHERE id = p_task;
END $$;

-- The task ends with none of its work: its documents went on without it, so nobody is to take it again.
CREATE FUNCTION qv_end_task(p_task bigint, p_ticket bigint) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  PERFORM qv_held_task(p_task, p_ticket);
  UPDATE qv_tasks SET ticket_id = NULL, taken_at = NULL, completed_by = p_ticket, finished_at = now()
    WHERE id = p_task;
END $$;

-- The comment replaces the task's own: it is what the next station that takes the task reads.
CREATE FUNCTION qv_postpone_task(p_task bigint, p_ticket bigint, p_seconds integer, p_comment text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF p_seconds < 0 THEN
    RAISE EXCEPTION 'a task is postponed by a positive time' USING ERRCODE = '22023';
  END IF;
  PERFORM qv_held_task(p_task, p_ticket);
  UPDATE qv_tasks SET ticket_id = NULL, taken_at = NULL, postponed_until = now() + make_interval(secs => p_seconds),
      postponed_by = session_user, comment = coalesce(p_comment, '') WHERE id = p_task;
END $$;

-- To another queue of the same project (a stage without one raises 23503); a priority of -1 keeps the task's own.
CREATE FUNCTION qv_send_task(p_task bigint, p_ticket bigint, p_stage integer, p_comment text, p_priority integer)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  PERFORM qv_held_task(p_task, p_ticket);
  UPDATE qv_tasks SET ticket_id = NULL, taken_at = NULL, stage = p_stage, comment = coalesce(p_comment, ''),
      priority = CASE WHEN p_priority = -1 THEN priority ELSE p_priority END
    WHERE id = p_task;
END $$;

-- The group roles whose users work a stage's queue: the operator's stages (import, rescan, recognition, batch
-- assembling, export), verification, the validator's stages, and the exceptions; the administrator works them all.
CREATE FUNCTION qv_stage_roles(p_stage integer) RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE
    WHEN p_stage IN (100, 150, 200, 300, 800) THEN ARRAY['qv_operator', 'qv_setup', 'qv_administrator']
    WHEN p_stage = 400 THEN ARRAY['qv_verifier', 'qv_senior_corrector', 'qv_administrator']
    WHEN p_stage IN (500, 600, 700) THEN ARRAY['qv_validator', 'qv_senior_corrector', 'qv_administrator']
    WHEN p_stage = 1000 THEN ARRAY['qv_senior_corrector', 'qv_administrator']
    ELSE ARRAY['qv_administrator']
  END
$$;

-- The users a task of the project's queue at the stage may be given to: login roles of the stage's group roles
-- that may use the project's schema, by name. A project or stage without a queue has none.
CREATE FUNCTION qv_queue_users(p_project bigint, p_stage integer) RETURNS TABLE (user_id bigint, user_name name)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT u.oid::bigint, u.rolname FROM pg_roles u
  WHERE u.rolcanlogin
    AND EXISTS (SELECT 1 FROM qv_queues q WHERE q.project_id = p_project AND q.stage = p_stage)
    AND EXISTS (SELECT 1 FROM unnest(qv_stage_roles(p_stage)) r WHERE pg_has_role(u.oid, r, 'MEMBER'))
    AND EXISTS (SELECT 1 FROM pg_namespace n WHERE n.nspname = 'qv_project_' || p_project
                AND has_schema_privilege(u.oid, n.oid, 'USAGE'))
  ORDER BY u.rolname, u.oid
$$;

-- A new waiting task of the project at the stage over the batches, put on the server by the operator and set-up
-- stations (or the administrator), and at the exceptions stage also by the validator station's users, who set
-- documents of their task aside there; answers its id. p_user: the user the task waits for (-1: any user), one the
-- queue offers (22023 otherwise).
CREATE FUNCTION qv_create_task(p_project bigint, p_stage integer, p_priority integer, p_batch_ids bigint[],
                               p_comment text, p_user bigint, p_documents integer DEFAULT 0) RETURNS bigint LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  id bigint;
BEGIN
  IF p_stage = 1000 THEN
    PERFORM qv_require(ARRAY['qv_operator', 'qv_setup', 'qv_administrator', 'qv_validator', 'qv_senior_corrector']);
  ELSE
    PERFORM qv_require(ARRAY['qv_operator', 'qv_setup', 'qv_administrator']);
  END IF;
  IF coalesce(p_user, -1) <> -1
     AND NOT EXISTS (SELECT 1 FROM qv_queue_users(p_project, p_stage) u WHERE u.user_id = p_user) THEN
    RAISE EXCEPTION 'user % does not work the queue of stage %', p_user, p_stage USING ERRCODE = '22023';
  END IF;
  INSERT INTO qv_tasks (project_id, stage, priority, batch_ids, comment, assigned_user, document_count)
    VALUES (p_project, p_stage, greatest(p_priority, 0), coalesce(p_batch_ids, '{}'), coalesce(p_comment, ''),
            CASE WHEN coalesce(p_user, -1) = -1 THEN NULL ELSE p_user::oid END, greatest(coalesce(p_documents, 0), 0))
    RETURNING qv_tasks.id INTO id;
  RETURN id;
END $$;

-- ---- Exception tasks

-- The project's exception tasks that wait in their queue (postponed ones too), oldest first; a task a station
-- holds is that station's to change and is not listed.
CREATE FUNCTION qv_exception_tasks(p_project bigint) RETURNS TABLE (task_id bigint, task_comment text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT t.id, t.comment FROM qv_tasks t
  WHERE t.project_id = p_project AND t.stage = 1000 AND t.ticket_id IS NULL AND t.finished_at IS NULL
  ORDER BY t.id
$$;

-- The roles whose stations put work into exception tasks and look after them.
CREATE FUNCTION qv_exception_roles() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY['qv_validator', 'qv_verifier', 'qv_senior_corrector', 'qv_administrator']
$$;

-- A waiting exception task of the project, locked for the change that follows; raises QV004 when there is none
-- such (any more): it was deleted, finished, or a station took it.
CREATE FUNCTION qv_waiting_exception_task(p_task bigint, p_project bigint) RETURNS qv_tasks LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  task qv_tasks;
BEGIN
  PERFORM qv_require(qv_exception_roles());
  SELECT * INTO task FROM qv_tasks WHERE id = p_task AND project_id = p_project AND stage = 1000
    AND ticket_id IS NULL AND finished_at IS NULL FOR UPDATE;
  IF task.id IS NULL THEN
    RAISE EXCEPTION 'task % is no waiting exception task of project %', p_task, p_project USING ERRCODE = 'QV004';
  END IF;
  RETURN task;
END $$;

-- The batches join the exception task's items. With p_from_task (held by the caller's ticket) that task's batches
-- join too and the task ends there: its work goes on in the exception task. The caller moves the documents in the
-- same transaction.
CREATE FUNCTION qv_add_to_exception_task(p_task bigint, p_project bigint, p_batch_ids bigint[], p_from_task bigint,
                                         p_ticket bigint) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  from_task qv_tasks;
  added bigint[] := coalesce(p_batch_ids, '{}');
BEGIN
  PERFORM qv_waiting_exception_task(p_task, p_project);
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

-- The exception task goes; the caller takes its documents out of it in the same transaction.
CREATE FUNCTION qv_delete_exception_task(p_task bigint, p_project bigint) RETURNS void LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  PERFORM qv_waiting_exception_task(p_task, p_project);
  DELETE FROM qv_tasks WHERE id = p_task;
END $$;

CREATE FUNCTION qv_set_exception_task_comment(p_task bigint, p_project bigint, p_comment text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  PERFORM qv_waiting_exception_task(p_task, p_project);
  UPDATE qv_tasks SET comment = coalesce(p_comment, '') WHERE id = p_task;
END $$;

-- ---- Locks on batches and documents

-- The lock for the caller's ticket, renewing it; answers '' when the ticket holds it now, otherwise the holder
-- (user and station) of the live ticket that does.
CREATE FUNCTION qv_lock_object(p_ticket bigint, p_project bigint, p_kind "char", p_object bigint, p_station text)
RETURNS text LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  holder text;
BEGIN
  PERFORM qv_sweep_tickets();
  PERFORM qv_renew_ticket(p_ticket);
  INSERT INTO qv_locks (project_id, kind, object_id, ticket_id, station)
    VALUES (p_project, p_kind, p_object, p_ticket, coalesce(p_station, ''))
    ON CONFLICT (project_id, kind, object_id) DO NOTHING;
  SELECT CASE WHEN l.ticket_id = p_ticket THEN '' ELSE k.user_name || '@' || l.station END INTO holder
    FROM qv_locks l JOIN qv_tickets k ON k.id = l.ticket_id
    WHERE l.project_id = p_project AND l.kind = p_kind AND l.object_id = p_object;
  RETURN coalesce(holder, '');
END $$;

CREATE FUNCTION qv_unlock_object(p_ticket bigint, p_project bigint, p_kind "char", p_object bigint) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
  DELETE FROM qv_locks l USING qv_tickets k WHERE k.id = l.ticket_id AND k.user_name = session_user
    AND l.ticket_id = p_ticket AND l.project_id = p_project AND l.kind = p_kind AND l.object_id = p_object
$$;

RESET ROLE;

-- ---- Users (made by the superuser that runs this, then handed to qv_user_admin)
GRANT SET ON PARAMETER log_min_error_statement TO qv_user_admin;

-- A login role in exactly one of the program's roles. The password comes as a SCRAM-SHA-256 verifier made on the
-- client (libpq's PQencryptPasswordConn, scripts/server user), so the clear password never reaches the server or
-- its log. Only the administrator may call it.
-- A refused call does not write its statement, with the verifier in it, to the server's log.
CREATE FUNCTION qv_create_user(p_name text, p_role text, p_verifier text) RETURNS void LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET log_min_error_statement = panic AS $$
BEGIN
  PERFORM public.qv_require(ARRAY['qv_administrator']);
  IF p_name IS NULL OR p_name !~ '^[a-z_][a-z0-9_]{0,62}$' OR p_name LIKE 'qv\_%' OR p_name LIKE 'pg\_%' THEN
    RAISE EXCEPTION 'a user name holds lower-case letters, digits and _' USING ERRCODE = '22023';
  END IF;
  IF p_role IS NULL OR NOT (p_role = ANY (public.qv_working_roles())) THEN
    RAISE EXCEPTION 'a user gets one of the program''s roles' USING ERRCODE = '22023';
  END IF;
  IF p_verifier IS NULL OR p_verifier !~ '^SCRAM-SHA-256\$[0-9]+:[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+:[A-Za-z0-9+/=]+$' THEN
    RAISE EXCEPTION 'the password must come as a SCRAM-SHA-256 verifier' USING ERRCODE = '22023';
  END IF;
  IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = p_name) THEN
    RAISE EXCEPTION 'user % exists', p_name USING ERRCODE = '42710';
  END IF;
  EXECUTE format('CREATE ROLE %I LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS IN ROLE %I',
                 p_name, p_role);
  EXECUTE format('ALTER ROLE %I PASSWORD %L', p_name, p_verifier);
END $$;

-- A new password for a user the program made (a member of one of its roles), as a verifier again.
CREATE FUNCTION qv_set_user_password(p_name text, p_verifier text) RETURNS void LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET log_min_error_statement = panic AS $$
BEGIN
  IF NOT (p_name = session_user OR public.qv_caller_in(ARRAY['qv_administrator'])) THEN
    RAISE EXCEPTION 'permission denied to change the password of %', p_name USING ERRCODE = '42501';
  END IF;
  IF p_verifier IS NULL OR p_verifier !~ '^SCRAM-SHA-256\$[0-9]+:[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+:[A-Za-z0-9+/=]+$' THEN
    RAISE EXCEPTION 'the password must come as a SCRAM-SHA-256 verifier' USING ERRCODE = '22023';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles r WHERE r.rolname = p_name AND r.rolcanlogin AND NOT r.rolsuper
                 AND NOT r.rolcreaterole AND EXISTS (SELECT 1 FROM unnest(public.qv_working_roles()) g
                                                     WHERE pg_has_role(r.oid, g, 'MEMBER'))) THEN
    RAISE EXCEPTION 'user % is not one of the program''s users', p_name USING ERRCODE = '42704';
  END IF;
  EXECUTE format('ALTER ROLE %I PASSWORD %L', p_name, p_verifier);
END $$;

GRANT SET ON PARAMETER log_min_error_statement TO qv_user_admin;
ALTER FUNCTION qv_create_user(text, text, text) OWNER TO qv_user_admin;
ALTER FUNCTION qv_set_user_password(text, text) OWNER TO qv_user_admin;

-- ---- Grants: functions run only for the program's roles; tables are read, and written only where a role's
-- stations write them.
REVOKE ALL ON ALL TABLES IN SCHEMA public FROM PUBLIC;
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA public FROM PUBLIC;
GRANT USAGE ON SCHEMA public TO qv_user_admin;
GRANT EXECUTE ON FUNCTION qv_caller_in(text[]), qv_require(text[]), qv_working_roles() TO qv_user_admin;
DO $$
DECLARE r text;
BEGIN
  FOREACH r IN ARRAY qv_working_roles() LOOP
    EXECUTE format('GRANT SELECT ON qv_settings, qv_projects, qv_queues, qv_tickets, qv_tasks, qv_locks, qv_queue_counts '
                   'TO %I', r);
    EXECUTE format('GRANT EXECUTE ON FUNCTION qv_caller_in(text[]), qv_require(text[]), qv_working_roles(), '
                   'qv_ticket_lifetime(), qv_sweep_tickets(), qv_acquire_ticket(integer, integer), '
                   'qv_renew_ticket(bigint), qv_release_ticket(bigint), '
                   'qv_receive_task(bigint, bigint, integer, bigint[]), qv_take_task(bigint, bigint, bigint), '
                   'qv_held_tasks(bigint), '
                   'qv_held_task(bigint, bigint), qv_complete_task(bigint, bigint), qv_return_task(bigint, bigint), '
                   'qv_end_task(bigint, bigint), '
                   'qv_postpone_task(bigint, bigint, integer, text), qv_send_task(bigint, bigint, integer, text, integer), '
                   'qv_create_task(bigint, integer, integer, bigint[], text, bigint, integer), '
                   'qv_stage_roles(integer), qv_queue_users(bigint, integer), '
                   'qv_exception_tasks(bigint), qv_exception_roles(), qv_waiting_exception_task(bigint, bigint), '
                   'qv_add_to_exception_task(bigint, bigint, bigint[], bigint, bigint), '
                   'qv_delete_exception_task(bigint, bigint), qv_set_exception_task_comment(bigint, bigint, text), '
                   'qv_lock_object(bigint, bigint, "char", bigint, text), '
                   'qv_unlock_object(bigint, bigint, "char", bigint), qv_set_user_password(text, text) TO %I', r);
  END LOOP;
END $$;
GRANT EXECUTE ON FUNCTION qv_create_user(text, text, text) TO qv_administrator;
-- Projects and their queues are set up by the set-up station and the administrator; the administrator keeps the
-- server's settings. Tickets and tasks change only through the functions, for everyone.
GRANT INSERT, UPDATE, DELETE ON qv_projects, qv_queues TO qv_setup, qv_administrator;
GRANT USAGE ON SEQUENCE qv_projects_id_seq TO qv_setup, qv_administrator;
GRANT INSERT, UPDATE, DELETE ON qv_settings TO qv_administrator;
-- A project uploaded to the server gets a schema of its own, made by the set-up station or the administrator.
DO $$ BEGIN
  EXECUTE format('GRANT CREATE ON DATABASE %I TO qv_setup, qv_administrator, qv_project_owner', current_database());
END $$;
