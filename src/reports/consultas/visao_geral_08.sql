select if(DAYOFWEEK(a.DATAVENDA) = 1,'Domingo',if(DAYOFWEEK(a.DATAVENDA) = 2,'Segunda',if(DAYOFWEEK(a.DATAVENDA) = 3,'Terça',
if(DAYOFWEEK(a.DATAVENDA) = 4,'Quarta',if(DAYOFWEEK(a.DATAVENDA) = 5,'Quinta',if(DAYOFWEEK(a.DATAVENDA) = 6,'Sexta','Sábado')))))) as NOMEDODIA,
DAYOFWEEK(a.DATAVENDA) as DIADASEMANA, sum(a.MONTANTE) as MONTANTE,
(select c.HORAS from (select b.DATAVENDA,coalesce(hour(b.HORA),0) as HORAS,count(0) as CONTADOR from tabvendas b group by HORAS,DATAVENDA) c
where c.DATAVENDA = a.DATAVENDA group by c.HORAS order by c.CONTADOR desc limit 1) as HORAMAISVENDE,
(select c.TOTALVENDIDO from (select b.DATAVENDA,coalesce(hour(b.HORA),0) as HORAS,count(0) as CONTADOR,sum(b.MONTANTE) as TOTALVENDIDO from tabvendas b group by HORAS,DATAVENDA) c
where c.DATAVENDA = a.DATAVENDA group by c.HORAS order by c.CONTADOR desc limit 1) as QTOVENDEUNAHORA,
((((select c.TOTALVENDIDO from (select b.DATAVENDA,coalesce(hour(b.HORA),0) as HORAS,count(0) as CONTADOR,sum(b.MONTANTE) as TOTALVENDIDO from tabvendas b group by HORAS,DATAVENDA) c
where c.DATAVENDA = a.DATAVENDA group by c.HORAS order by c.CONTADOR desc limit 1))/(sum(a.MONTANTE))) * 100) as PARCIAL,
(select sum(MONTANTE) from tabvendas where EXTRACT(Month from DATAVENDA) = EXTRACT(Month from :vp) and EXTRACT(Year from DATAVENDA) = EXTRACT(Year from :vp) 
 and ((VENDATIPO = 0)or(VENDATIPO = 10)or(VENDATIPO = 9)or(VENDATIPO = 5)) 
  and AGRUPADA = 0 and SITUACAO_AGRUPAMENTO <> 1 and PARC > 0) as TOTAL,
(((sum(a.MONTANTE))/((select sum(MONTANTE) from tabvendas where EXTRACT(Month from DATAVENDA) = EXTRACT(Month from :vp) and EXTRACT(Year from DATAVENDA) = EXTRACT(Year from :vp)
 and ((VENDATIPO = 0)or(VENDATIPO = 10)or(VENDATIPO = 9)or(VENDATIPO = 5))
  and AGRUPADA = 0 and SITUACAO_AGRUPAMENTO <> 1 and PARC > 0))) * 100) as PORCENTAGEM
from tabvendas a
where EXTRACT(Month from a.DATAVENDA) = EXTRACT(Month from :vp) and EXTRACT(Year from a.DATAVENDA) = EXTRACT(Year from :vp)
 and ((a.VENDATIPO = 0)or(a.VENDATIPO = 10)or(a.VENDATIPO = 9)or(a.VENDATIPO = 5))
 and a.AGRUPADA = 0 and a.SITUACAO_AGRUPAMENTO <> 1 and a.PARC > 0 group by NOMEDODIA order by DIADASEMANA