-- The server's schema, twelfth step: run by the server's owner after the steps before it on a new server, and on a
-- server made before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users
-- and locks stay.

SET search_path = public;

-- ---- Who holds a task: the login and the machine its client runs on

-- A stage's task list showed only the tasks waiting there: a task a station or a worker held was in no list, and a
-- ticket recorded the login but not the machine. A ticket now records the machine its client names when it takes the
-- ticket. That name is a label the login supplies: it decides nothing, is bounded and holds no control or layout
-- characters. It sits in a table of its own that no login reads: a login learns a holder's machine only through the
-- stage's task list below, of the tasks of its own projects, which it reads anyway.
CREATE TABLE public.qv_ticket_machines (
  ticket_id bigint PRIMARY KEY REFERENCES public.qv_tickets ON DELETE CASCADE,
  machine text NOT NULL CHECK (length(machine) <= 64)
);
ALTER TABLE public.qv_ticket_machines OWNER TO qv_owner;
REVOKE ALL ON public.qv_ticket_machines FROM PUBLIC;

-- The machine's name as it is kept: without control, zero-width or direction characters, at most 64 characters.
CREATE FUNCTION public.qv_machine_label(p_machine text) RETURNS text LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT left(btrim(regexp_replace(coalesce(p_machine, ''),
                                   '[\u0001-\u001f\u007f-\u009f\u00ad\u061c\u180e\u200b-\u200f\u2028-\u202e\u2060-\u206f\ufeff\ufff9-\ufffb]',
                                   '', 'g')), 64)
$$;

-- A ticket as before, recording the machine the client names.
CREATE FUNCTION public.qv_acquire_ticket(p_client_type integer, p_user_role integer, p_machine text,
                                         OUT ticket_id bigint, OUT lifetime_ms bigint)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  label text := qv_machine_label(p_machine);
BEGIN
  SELECT a.ticket_id, a.lifetime_ms INTO ticket_id, lifetime_ms FROM qv_acquire_ticket(p_client_type, p_user_role) a;
  IF label <> '' THEN
    INSERT INTO qv_ticket_machines (ticket_id, machine) VALUES (ticket_id, label);
  END IF;
END $$;

-- The tasks of a stage of a project the caller works in that are not finished, highest priority first, the held ones
-- after the waiting ones: each with the user it waits for and, while a live ticket holds it, the holder's login and
-- machine. A task whose ticket expired waits again (the next sweep gives it back).
CREATE FUNCTION public.qv_stage_tasks(p_project bigint, p_stage integer, p_limit integer)
RETURNS TABLE (task_id bigint, task_stage integer, task_priority integer, assigned_user text, created_ms bigint,
               task_comment text, postponed boolean, holder text, holder_machine text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT t.id, t.stage, t.priority, coalesce(u.rolname::text, ''), (extract(epoch FROM t.created_at) * 1000)::bigint,
         t.comment, k.id IS NULL AND coalesce(t.postponed_until > now(), false), coalesce(k.user_name::text, ''),
         coalesce(m.machine, '')
  FROM public.qv_tasks t
  LEFT JOIN pg_roles u ON u.oid = t.assigned_user
  LEFT JOIN public.qv_tickets k ON k.id = t.ticket_id AND k.expires >= now()
  LEFT JOIN public.qv_ticket_machines m ON m.ticket_id = k.id
  WHERE public.qv_caller_in(public.qv_working_roles())
    AND (public.qv_caller_in(ARRAY['qv_administrator']) OR public.qv_caller_in_project(p_project))
    AND t.project_id = p_project AND t.stage = p_stage AND t.finished_at IS NULL
  ORDER BY k.id IS NOT NULL, t.priority DESC, t.id
  LIMIT greatest(least(coalesce(p_limit, 0), 100000), 0)
$$;

ALTER FUNCTION public.qv_machine_label(text) OWNER TO qv_owner;
ALTER FUNCTION public.qv_acquire_ticket(integer, integer, text) OWNER TO qv_owner;
ALTER FUNCTION public.qv_stage_tasks(bigint, integer, integer) OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_machine_label(text), public.qv_acquire_ticket(integer, integer, text),
  public.qv_stage_tasks(bigint, integer, integer) FROM PUBLIC;
DO $$
DECLARE
  r text;
BEGIN
  FOREACH r IN ARRAY public.qv_working_roles() LOOP
    EXECUTE format('GRANT EXECUTE ON FUNCTION public.qv_acquire_ticket(integer, integer, text), '
                   'public.qv_stage_tasks(bigint, integer, integer) TO %I', r);
  END LOOP;
END $$;
